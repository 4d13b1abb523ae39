#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The console table, plus the median of every benchmark for a summary of
// ratios printed after it: each benchmark here is measured beside a baseline
// of the same run, and the ratio is the figure that matters.
class TMedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Summary();
    }

protected:
    virtual void Summary() = 0;

    std::optional<double> Median(const std::string &name) const
    {
        const auto found = m_medians.find(name);
        if (found == m_medians.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, double> m_medians;
};
