/*
 * Reads the clock, reduces samples to summaries by sorting them and picking ranks, and prints the
 * rows as a Markdown table.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

std::int64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

namespace {

// The nearest-rank percentile of sorted samples.
double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
    // Ranks count from 1. For 20 samples the 99th percentile has rank 19.8, rounded up to 20, so
    // it equals the maximum; for 200 it is the 198th value. The clamp keeps a rank of 0 from
    // indexing before the start.
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

} // namespace

Summary Summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Summary s;
    s.count = samples.size();
    s.median = Percentile(samples, 50);
    s.p99 = Percentile(samples, 99);
    // back() is undefined on an empty vector, so no samples give 0 throughout.
    s.max = samples.empty() ? 0 : samples.back();
    return s;
}

double Median(std::vector<double> samples) {
    return Summarize(std::move(samples)).median;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Triple(const Summary& s) {
    return Fixed(s.median) + " / " + Fixed(s.p99) + " / " + Fixed(s.max);
}

void PrintTable(const std::vector<Row>& rows) {
    std::printf("| Measure | Ours | Reference | Target | Met |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Row& r : rows)
        std::printf("| %s | %s | %s | %s | %s |\n", r.measure.c_str(), r.ours.c_str(),
                    r.reference.c_str(), r.target.c_str(), r.met.c_str());
    std::fflush(stdout);
}
