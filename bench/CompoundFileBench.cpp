// The reader of compound files against libgsf's reader (GsfInfileMSOle) over the same file in
// memory: a drawing-sized directory of 4,095 streams, of sizes on both sides of the 4096-byte
// cutoff of the small sectors, written with libgsf's writer. Each run opens the file and reads
// every stream whole.

#include "CompoundDirectory.h"

#include <benchmark/benchmark.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Built once on first call (a static local) and shared by both benchmarks, so the writing is never
// timed. Stream i holds the byte i; every third stream is 6000 bytes, above the 4096-byte cutoff,
// and the rest are 100 + i % 700 bytes (i = 4 gives 104, at most 799), all below it.
const Bytes& file() {
    static const Bytes bytes = [] {
        gsf_init();
        GsfOutput* sink = gsf_output_memory_new();
        GsfOutfile* root = gsf_outfile_msole_new(sink);
        for (int i = 0; i < 4095; ++i) {
            GsfOutput* child =
                gsf_outfile_new_child(root, ("Stream" + std::to_string(i)).c_str(), FALSE);
            const Bytes data(static_cast<std::size_t>(i % 3 == 0 ? 6000 : 100 + i % 700),
                             static_cast<std::uint8_t>(i));
            gsf_output_write(child, data.size(), data.data());
            gsf_output_close(child);
            g_object_unref(child);
        }
        // Closing the root finishes the file in the sink before its bytes are copied out.
        gsf_output_close(GSF_OUTPUT(root));
        g_object_unref(root);
        const guint8* written = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        // Copied because the sink owns the written memory and is released on the next line.
        Bytes copy(written, written + gsf_output_size(sink));
        g_object_unref(sink);
        return copy;
    }();
    return bytes;
}

void OurReader(benchmark::State& state) {
    const Bytes& bytes = file();
    // Made once outside the loop; the directory itself is read again in every round, so each round
    // pays for opening the file.
    const kpx::CompoundReader read = kpx::compoundReaderOf(bytes);
    Bytes stream;
    for (auto _ : state) {
        const auto directory =
            kpx::CompoundDirectory::read(read, bytes.size(), kpx::kMaxCompoundDirectoryEntries);
        const auto children = directory->children(kpx::CompoundDirectory::kRoot);
        for (const std::uint32_t index : *children) {
            // The buffer is reused across streams and rounds; a vector keeps its capacity when it
            // shrinks, so it reallocates only while growing toward 6000 bytes.
            stream.resize(directory->entry(index).size);
            directory->readStream(index, 0, stream.data(), stream.size());
        }
        // Keeps the reads from being optimised away.
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(OurReader)->Unit(benchmark::kMillisecond);

void LibgsfReader(benchmark::State& state) {
    const Bytes& bytes = file();
    Bytes stream;
    for (auto _ : state) {
        GsfInput* input =
            gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
        GsfInfile* root = gsf_infile_msole_new(input, nullptr);
        for (int i = 0; i < gsf_infile_num_children(root); ++i) {
            GsfInput* child = gsf_infile_child_by_index(root, i);
            stream.resize(static_cast<std::size_t>(gsf_input_size(child)));
            gsf_input_read(child, stream.size(), stream.data());
            g_object_unref(child);
        }
        // Root and input are released each round, so every round opens the file afresh, as the
        // reader above does.
        g_object_unref(root);
        g_object_unref(input);
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(LibgsfReader)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
