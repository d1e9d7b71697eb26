#include "bench/report_table.h"

namespace {

// The width of the operation column, used both by the headers and by the rows.
constexpr int kNameWidth = 26;

// Returns 0 when the floor is not positive, which avoids a division by zero; for example, an op
// median of 12 ms over a floor of 4 ms gives 3.00.
double ratio(double a, double b) {
    return b > 0 ? a / b : 0;
}

void printMedians(std::FILE* out, const std::vector<OperationResult>& results) {
    std::fprintf(out,
                 "%-*s | commands | op median ms | (a) median ms | (b) median ms | op/(a) | "
                 "op/(b)\n",
                 kNameWidth, "operation");
    // 26 + 94 = 120 dashes, matching the width of the median header.
    std::fprintf(out, "%s\n", std::string(kNameWidth + 94, '-').c_str());
    for (const OperationResult& r : results) {
        std::fprintf(out, "%-*s | %8.0f | %12.3f | %13.3f | %13.3f | %6.2f | %6.2f\n", kNameWidth,
                     r.operation.c_str(), r.commands.median, r.op.median, r.bare.median,
                     r.alone.median, ratio(r.op.median, r.bare.median),
                     ratio(r.op.median, r.alone.median));
    }
}

void printPercentiles(std::FILE* out, const std::vector<OperationResult>& results) {
    std::fprintf(out, "%-*s | commands p90 | op p90 ms | (a) p90 ms | (b) p90 ms\n", kNameWidth,
                 "operation");
    // 26 + 55 = 81 dashes, matching the width of the percentile header.
    std::fprintf(out, "%s\n", std::string(kNameWidth + 55, '-').c_str());
    for (const OperationResult& r : results) {
        std::fprintf(out, "%-*s | %12.0f | %9.3f | %10.3f | %10.3f\n", kNameWidth,
                     r.operation.c_str(), r.commands.p90, r.op.p90, r.bare.p90, r.alone.p90);
    }
}

}  // namespace

void printReport(std::FILE* out, const std::vector<OperationResult>& results) {
    printMedians(out, results);
    std::fprintf(out, "\n");
    printPercentiles(out, results);
    // Flushed so the report appears even when other output to the same stream follows.
    std::fflush(out);
}
