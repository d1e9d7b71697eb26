#pragma once

// Summaries of repeated measurements.

#include <vector>

struct Summary {
    double median = 0;
    double p90 = 0;
};

// Median (the mean of the middle two for an even count) and 90th percentile (nearest rank) of
// the samples; zeros for no samples.
Summary summarize(std::vector<double> samples);
