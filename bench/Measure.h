// Small pieces every benchmark uses: the monotonic clock, summaries of samples, the result table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// CLOCK_MONOTONIC in nanoseconds: comparable between the threads and the processes of one boot.
std::int64_t NowNs();

struct Summary {
    double median = 0;
    double p99 = 0;
    double max = 0;
    std::size_t count = 0;
};
Summary Summarize(std::vector<double> samples);
double Median(std::vector<double> samples);

// "0.12"; milliseconds and megabytes are shown with two decimals.
std::string Fixed(double value, int decimals = 2);
std::string Triple(const Summary& s); // "median / p99 / max"

struct Row {
    std::string measure;
    std::string ours;
    std::string reference;
    std::string target;
    std::string met; // "yes", "NO", or "" when there is no target
};

void PrintTable(const std::vector<Row>& rows);
