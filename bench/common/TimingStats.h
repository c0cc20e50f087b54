// Figures of the timing benchmarks: errors of sent messages against a
// schedule (median, 99th percentile and largest magnitude) and the gaps of a
// stream of MIDI clocks, printed as one line each.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(fraction * values.size())) - 1;
    return values[std::min(index, values.size() - 1)];
}

inline void PrintErrors(const char* title, const std::vector<double>& errors)
{
    std::vector<double> magnitude;
    for (double e : errors)
        magnitude.push_back(std::fabs(e));
    double mean = 0;
    for (double e : errors)
        mean += e;
    mean /= errors.size();
    std::printf("%-44s median %6.3f  p99 %6.3f  max %6.3f  (mean signed %+6.3f)\n", title,
                Percentile(magnitude, 0.5), Percentile(magnitude, 0.99),
                *std::max_element(magnitude.begin(), magnitude.end()), mean);
}

// Offsets from a schedule, moved so that the median offset is 0: the one-time
// start-up delay does not bias the rest. Returns the median taken off.
inline double AlignAtMedian(std::vector<double>* offsets)
{
    const double median = Percentile(*offsets, 0.5);
    for (double& e : *offsets)
        e -= median;
    return median;
}

// Clock gaps beyond the nominal spacing (ms): a late timer callback plays at
// most 32 ms of ticks and leaves the rest behind for good.
inline void PrintClockGaps(const std::vector<double>& deviation)
{
    size_t gaps5 = 0, gaps32 = 0;
    for (double d : deviation) {
        gaps5 += d > 5;
        gaps32 += d > 32;
    }
    std::printf("MIDI clock gaps over the nominal spacing: %zu over 5 ms, %zu over 32 ms (stalls the clock "
                "does not make up)\n", gaps5, gaps32);
}

} // namespace bench
