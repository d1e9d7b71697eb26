#pragma once

// The benchmark's report: medians with ratios, then the 90th percentiles.

#include <cstdio>
#include <string>
#include <vector>

#include "bench/stats.h"

struct OperationResult {
    std::string operation;
    Summary commands;  // token commands per run
    Summary op;        // ms, the store operation
    Summary bare;      // ms, floor (a): bare PC/SC session
    Summary alone;     // ms, floor (b): the commands alone on an open connection
};

void printReport(std::FILE* out, const std::vector<OperationResult>& results);
