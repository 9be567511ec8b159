// Prints benchmarks as usual and keeps one counter of two of them, run by
// run, so that the ratio of the two can be given at the end. On a shared
// machine absolute figures drift with the load; the ratio of two benchmarks
// whose repetitions were interleaved in one run holds much better.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace benchratio {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Ratio of numerator to denominator (benchmark function names) in the
    // given counter, reported in units of scale (1e9: seconds to ns).
    RatioReporter(std::string numerator, std::string denominator, std::string counter, double scale)
        : numerator_(std::move(numerator)), denominator_(std::move(denominator)), counter_(std::move(counter)),
          scale_(scale) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto found = run.counters.find(counter_);
            const double value =
                found != run.counters.end() ? found->second.value * scale_ : run.GetAdjustedCPUTime();
            if (run.run_name.function_name == numerator_) top_.push_back(value);
            if (run.run_name.function_name == denominator_) bottom_.push_back(value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Repetition k of one is paired with repetition k of the other.
    void PrintRatio(const char *what, const char *unit, const char *topName, const char *bottomName) const {
        const std::size_t pairs = std::min(top_.size(), bottom_.size());
        if (pairs == 0) {
            std::printf("\nNo ratio for %s: %s and %s did not both run.\n", what, numerator_.c_str(),
                        denominator_.c_str());
            return;
        }
        std::vector<double> ratios;
        for (std::size_t k = 0; k < pairs; ++k) ratios.push_back(top_[k] / bottom_[k]);
        std::printf("\n%s, %s: %s %.1f, %s %.1f (medians of %zu)\n", what, unit, topName, Median(top_), bottomName,
                    Median(bottom_), pairs);
        std::printf("%s / %s: median %.2f, range %.2f to %.2f\n", topName, bottomName, Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }

private:
    static double Median(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
    }

    std::string numerator_, denominator_, counter_;
    double scale_;
    std::vector<double> top_, bottom_;
};

// The command line with a few repetitions, interleaved, unless it says
// otherwise. The strings live as long as the program.
inline std::vector<char *> WithRepetitions(int argc, char **argv, const char *repetitions) {
    static std::string reps, interleave = "--benchmark_enable_random_interleaving=true";
    reps = std::string("--benchmark_repetitions=") + repetitions;
    std::vector<char *> args(argv, argv + argc);
    auto given = [&](const char *flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    if (!given("--benchmark_repetitions")) args.push_back(reps.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    return args;
}

}  // namespace benchratio
