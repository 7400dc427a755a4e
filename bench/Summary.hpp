// A console reporter that keeps each benchmark's median (or its one run), so
// that a benchmark's summary can print the ratios its operations are held to.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") ||
                (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                const std::string name = run.run_type == Run::RT_Aggregate ? run.run_name.str() : run.benchmark_name();
                m_times[name] = run.GetAdjustedRealTime();
                for (const auto& [key, counter] : run.counters) m_counters[name + "#" + key] = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of a benchmark by its full name ("BM_X/100"); 0 when it did not run.
    double at(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }
    // A counter of a benchmark by its full name and the counter's; 0 when it did not run.
    double counter(const std::string& name, const std::string& key) const {
        const auto it = m_counters.find(name + "#" + key);
        return it == m_counters.end() ? 0 : it->second;
    }
    // Prints a / b when both ran, times `scale` (the ratio of b's items to a's
    // for a cost per item).
    void ratio(const std::string& what, const std::string& a, const std::string& b, double scale = 1.0) const {
        if (at(a) > 0 && at(b) > 0) std::printf("  %-52s %8.2f\n", what.c_str(), at(a) / at(b) * scale);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_counters;
};

}  // namespace bench
