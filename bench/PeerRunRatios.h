#pragma once
// What the benchmarks that run a peer program share: timing a program run, ImageMagick's time for
// one operation on one thread, and a reporter that keeps each case's time for the ratios printed
// at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace kfm::bench {

// Keeps this process, and the programs it starts, on the core it runs on now: both sides of a
// comparison then run on one core each time, as a user's single program does.
inline void pinToOneCore() {
    const int core = sched_getcpu();
    if (core < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Seconds the command took, or -1 when it failed.
inline double secondsOf(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor seconds that the waited-for child processes have used so far.
inline double childProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor seconds the command used, or -1 when it failed.
inline double processorSecondsOf(const std::string& command) {
    const double before = childProcessorSeconds();
    if (std::system(command.c_str()) != 0)
        return -1;
    return childProcessorSeconds() - before;
}

// How a command run is timed: seconds, or -1 when it failed.
using CommandTimer = double (*)(const std::string& command);

// ImageMagick's time for the operation on one thread: the whole program less its fastest run
// that only reads the file. By default the time it took; processorSecondsOf times it by the
// processor time it used instead, which on a shared machine leaves out the waits for a core.
inline void runConvert(benchmark::State& state, const std::string& convert, const std::string& file,
                       const std::string& options, CommandTimer timer = secondsOf) {
    const std::string program = convert + " -limit thread 1";
    double readOnly = 1e9;
    for (int i = 0; i < 3; ++i)
        readOnly = std::min(readOnly, timer(program + " " + file + " null:"));
    for (auto _ : state) {
        const double whole = timer(program + " " + file + " " + options + " null:");
        if (whole < 0 || readOnly < 0) {
            state.SkipWithError("convert failed");
            break;
        }
        state.SetIterationTime(std::max(whole - readOnly, 1e-6));
    }
}

// The settings of a case timed by runConvert: three runs, each timed by hand, in milliseconds.
inline benchmark::internal::Benchmark* asConvertCase(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

// Keeps each case's time (the median when runs are repeated) for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedRealTime();
                cpuMedians[name] = run.GetAdjustedCPUTime();
            } else if (run.run_type == Run::RT_Iteration) {
                times[name] = run.GetAdjustedRealTime();
                cpuTimes[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        if (const auto m = medians.find(name); m != medians.end())
            return m->second;
        const auto t = times.find(name);
        return t == times.end() ? 0.0 : t->second;
    }

    // The processor time of a case that runs in this process (not one timed by hand).
    double cpuTime(const std::string& name) const {
        if (const auto m = cpuMedians.find(name); m != cpuMedians.end())
            return m->second;
        const auto t = cpuTimes.find(name);
        return t == cpuTimes.end() ? 0.0 : t->second;
    }

private:
    std::map<std::string, double> times;
    std::map<std::string, double> medians;
    std::map<std::string, double> cpuTimes;
    std::map<std::string, double> cpuMedians;
};

} // namespace kfm::bench
