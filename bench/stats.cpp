/*
 * Sorts its own copy of the samples, then reads the median and the nearest-rank 90th percentile
 * from it by index.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

Summary summarize(std::vector<double> samples) {
    Summary summary;
    if (samples.empty()) return summary;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    summary.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // For 20 samples the rank is 18, so p90 is the 18th smallest sample.
    const auto rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
    summary.p90 = samples[std::max<std::size_t>(rank, 1) - 1];
    return summary;
}
