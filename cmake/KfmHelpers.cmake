# The time limits of tests: only a hang reaches them, never a slow or busy machine (a sanitizer
# build listing or running its tests on a loaded machine takes many times its usual time).
# A test's whole run, and a test program's listing of its tests when CTest asks for them.
set(KFM_TEST_TIMEOUT 1800)
set(KFM_TEST_DISCOVERY_TIMEOUT 600)
# A whole test program run as one test (the sanitizer build).
set(KFM_PROGRAM_TIMEOUT 10800)

# The folder that stands in for the user's home in every test run: Qt and the desktop tools keep
# their settings, data, caches and sockets in the XDG folders below it, never in the user's. The
# test programs' main points them there; kfm_tests_use_test_home gives every other test of a
# folder the same environment.
set(KFM_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
set(KFM_TEST_HOME_ENVIRONMENT
    XDG_CONFIG_HOME=${KFM_TEST_HOME}/config XDG_DATA_HOME=${KFM_TEST_HOME}/data
    XDG_CACHE_HOME=${KFM_TEST_HOME}/cache XDG_RUNTIME_DIR=${KFM_TEST_HOME}/runtime)
file(MAKE_DIRECTORY ${KFM_TEST_HOME}/config ${KFM_TEST_HOME}/data ${KFM_TEST_HOME}/cache
     ${KFM_TEST_HOME}/runtime)
# Qt takes a runtime folder only when nobody but its owner may enter it.
file(CHMOD ${KFM_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# kfm_tests_use_test_home(): the tests added so far in the calling folder run with the XDG folders
# of KFM_TEST_HOME (the tests that programs list when CTest runs get them from the test main).
function(kfm_tests_use_test_home)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test ${tests})
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${KFM_TEST_HOME_ENVIRONMENT})
    endforeach()
endfunction()

# Test files whose helpers share names with a neighbour's, so they compile on their own rather than
# batched with others (paths below tests/).
set(KFM_TESTS_BUILT_ALONE
    editor/model/FrameTransformsTest.cpp
    editor/model/PreviewImageTest.cpp
    editor/model/TweenTest.cpp
    editor/shell/update/UpdateWizardTest.cpp
    editor/shell/widgets/ExtEditTest.cpp
    editor/shell/widgets/FileDialogMenuTest.cpp
    editor/shell/widgets/FrameStripTest.cpp
    editor/shell/widgets/MainWindowTest.cpp
    editor/syscontrols/widgets/LiveControlsTest.cpp
    imagelib/core/ColorConversionTest.cpp
    imagelib/core/ColorQuantisationTest.cpp
    imagelib/core/FrameCompositionTest.cpp
    imagelib/core/FrameDifferenceTest.cpp
    imagelib/core/ImageGeometryTest.cpp
    imagelib/core/ImageRotationTest.cpp
    imagelib/formats/png/PngTransparencyTest.cpp
    imagelib/formats/tiff/TiffCodecTest.cpp
    imagelib/formats/wpg/WpgCodecTest.cpp
    platform/photocd/PhotoCdTest.cpp
    plugins/common/noise/GradientNoiseTest.cpp)

# kfm_quick_test_build(target sources...)
# A test program's own code builds quickly: it is compiled without optimisation (the libraries it
# tests keep the build's flags, and the sanitizer build's are unoptimised anyway), in batches of
# files, and a program of several files parses GoogleTest and the common standard headers once,
# precompiled.
function(kfm_quick_test_build target)
    target_compile_options(${target} PRIVATE -O0)
    # Batches of test files compile as one unit, so GoogleTest, Qt and the project's headers are
    # parsed once a batch rather than once a file.
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A fixture in an unnamed namespace of a batched file is not in the batch's main file, which
    # GCC would warn of for every test that derives from it.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR}/tests ${source})
        if(relative IN_LIST KFM_TESTS_BUILT_ALONE)
            set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
    list(LENGTH ARGN count)
    if(count GREATER 2)
        target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <string> <vector> <filesystem>)
    endif()
endfunction()

# kfm_widget_precompiled_headers(target)
# The editor's widget libraries parse the Qt headers most of their files include once,
# precompiled.
function(kfm_widget_precompiled_headers target)
    target_precompile_headers(${target} PRIVATE <QApplication> <QDialog> <QLabel> <QPainter>
                              <QPushButton> <QString> <QVBoxLayout> <QWidget> <functional>
                              <memory> <string> <vector>)
endfunction()

# kfm_add_test_suite(NAME name DIR dir | SOURCES files... LIBS libs... [LABELS labels...] [THREADS])
# Builds every *.cpp of a test folder (or the files named) into one GoogleTest executable and
# registers its tests. The ThreadSanitizer build runs only the thread tests: it makes only the
# suites marked THREADS.
# Each test is found when CTest runs (PRE_TEST), by the program listing its tests: the shared main
# of tests/support answers that before any application or other set-up starts.
function(kfm_add_test_suite)
    cmake_parse_arguments(T "THREADS" "NAME;DIR" "SOURCES;LIBS;LABELS" ${ARGN})
    if(KFM_TSAN AND NOT T_THREADS)
        return()
    endif()
    if(KFM_TSAN)
        set(T_LABELS threads) # what `make test-tsan` runs; one label, as the discovery passes it
    endif()
    set(sources ${T_SOURCES})
    if(T_DIR)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
    endif()
    if(NOT sources)
        return()
    endif()
    add_executable(${T_NAME} ${sources})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} KfmTestSupport KfmTestMain GTest::gtest)
    kfm_quick_test_build(${T_NAME} ${sources})
    set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KFM_OUTPUT_DIR})
    # The tests run on the offscreen platform. The test main sets the settings folder (the
    # build's own), and the test data are found by the path the support library was built with.
    set(environment QT_QPA_PLATFORM=offscreen)
    if(KFM_SANITIZE)
        # A sanitizer program takes most of a second to start (relocating the instrumented code
        # and setting up the runtime), more than most of its tests take to run: there each test
        # program runs all its tests in one process, as one CTest test.
        add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${KFM_OUTPUT_DIR})
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" ENVIRONMENT "${environment}"
                                                  TIMEOUT ${KFM_PROGRAM_TIMEOUT})
        return()
    endif()
    gtest_discover_tests(${T_NAME}
        WORKING_DIRECTORY ${KFM_OUTPUT_DIR}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT ${KFM_TEST_DISCOVERY_TIMEOUT}
        # The discovery passes a property's list on split at its semicolons: one variable only.
        PROPERTIES LABELS "${T_LABELS}"
                   ENVIRONMENT ${environment}
                   TIMEOUT ${KFM_TEST_TIMEOUT})
endfunction()

# kfm_glob_sources(out dir): the .cpp files of one source folder.
function(kfm_glob_sources out dir)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# kfm_startup_code_first(target order_file [objects...])
# Places the functions a program runs while the library starts up and loads its first picture
# side by side at the front of the library's code, in the order the file lists them. The kernel
# maps a shared library's code in blocks of sixteen pages around each page first touched, so a
# start-up path spread over the whole library makes the process resident in all of it; kept
# together, it makes it resident in a few blocks. Every function gets a section of its own (also in
# the listed object libraries the target links) and lld lays them out; without lld the order is
# the usual one, as it is in the sanitizer and fuzz builds, which measure nothing of the start.
# Names the file lists that the library lacks are passed over.
find_program(KFM_LLD ld.lld)
function(kfm_startup_code_first target order_file)
    if(NOT KFM_LLD OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" OR KFM_SANITIZE OR KFM_TSAN
       OR KFM_FUZZ)
        return()
    endif()
    foreach(compiled ${target} ${ARGN})
        target_compile_options(${compiled} PRIVATE -ffunction-sections)
    endforeach()
    target_link_options(${target} PRIVATE -fuse-ld=lld -Wl,--symbol-ordering-file=${order_file}
                        -Wl,--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order_file})
endfunction()
