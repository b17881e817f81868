# The two commands of the project: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# Line tables are enough for backtraces and sanitizer reports, and full debug information makes
# every compile and link of the test builds slower.
LINE_TABLES := -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
# The sanitizer build is optimised a little (-O1): its suite runs three times faster and its fuzz
# targets try several times more inputs a second, for about a fifth more compile time; the tests'
# own code stays unoptimised.
SANITIZER_FLAGS := "-DCMAKE_C_FLAGS_DEBUG=-O1 -gline-tables-only" \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -gline-tables-only"

FUZZ_SECONDS ?= 10

.PHONY: all deps build run test test-main asan-build test-asan test-tsan test-fuzz clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LINE_TABLES) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@./scripts/run-editor.sh $(BUILD)

# The main suite runs last, so its summary closes the output.
test: test-asan test-tsan test-main

test-main: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# One clang build under AddressSanitizer and UndefinedBehaviorSanitizer serves both the bounded
# fuzz run and the sanitizer suite: the whole program with its tests (the editor's windows too),
# every unit with fuzzing coverage, and the libFuzzer programs beside the tests.
asan-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	    $(SANITIZER_FLAGS) \
	    -DKFM_SANITIZE=ON -DKFM_FUZZ=ON \
	    -DKFM_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The sanitizer suite runs after the fuzz run, which needs the same build and is short.
test-asan: test-fuzz
	@cd $(ASAN_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The thread tests under ThreadSanitizer: the image library's (suites named *Thread*), the
# preview's loader thread and the desktop tool search. A report fails the run.
TSAN_TARGETS := imagelib_thread_tests preview_thread_tests desktop_search_thread_tests
test-tsan: deps
	@cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LINE_TABLES) -DKFM_TSAN=ON \
	    -DKFM_IMAGELIB_ONLY=ON -DKFM_WITH_VIEWS=ON -DKFM_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	@cd $(TSAN_BUILD) && TSAN_OPTIONS=suppressions=$(CURDIR)/tests/tsan.supp \
	    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) -L threads

# A bounded libFuzzer run of every fuzz target the sanitizer build makes (it lists them with
# their inputs), FUZZ_SECONDS each, JOBS at a time. A crash fails the run after its report.
# `make test-fuzz FUZZ_SECONDS=3600` fuzzes each target for an hour.
test-fuzz: asan-build
	@./scripts/run-fuzz.sh $(ASAN_BUILD) $(FUZZ_SECONDS) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
