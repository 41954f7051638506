// What the measurements give: the times of a tool's runs on a file, the
// rows of the tables (one tool on one data set, its runs of all rounds
// pooled), and their statistics.
#pragma once

#include <string>
#include <vector>

struct Result {
    bool ok = false;
    std::vector<double> times; // seconds, one per run
    double min_s = 0;
    double median_s = 0;
    long peak_kb = 0;
    std::string note; // when not ok: why

    // Sorts the times and takes their minimum and median.
    void summarise();
};

struct Row {
    std::string set;   // the data set's name
    std::string tool;  // the tool's name
    std::string label; // the tool's label
    std::string path;  // the file that the tool reads
    double bytes = 0;  // its size
    Result result;
};

// MB/s: the row's file over its minimum time.
double megabytes_per_second(const Row &row);

// The size of a file in bytes; 0 when it cannot be examined.
double file_size(const std::string &path);
// One number formatted by a printf pattern.
std::string format(const char *pattern, double value);
// A time in µs, ms or s, as its size suits.
std::string time_text(double seconds);
