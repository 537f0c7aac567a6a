#pragma once
// What the benchmarks share: reporters that keep each benchmark's result so
// that main can print our code's ratio to the plain baseline after the run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nerivade {

// Keeps one rate counter ("items_per_second", "bytes_per_second") per
// benchmark function: the median when runs are repeated, else the single run.
class RateReporter : public benchmark::ConsoleReporter {
public:
    explicit RateReporter(std::string counter = "items_per_second") : counter_(std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find(counter_);
            if (it == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1)
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> rates;

private:
    std::string counter_;
};

// Keeps the real and processor time per iteration of every run, by name.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
                cpu[r.benchmark_name()] = r.cpu_accumulated_time / static_cast<double>(r.iterations);
            }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;  // real time per iteration
    std::map<std::string, double> cpu;      // processor time per iteration
};

} // namespace nerivade
