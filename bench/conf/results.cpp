// The statistics of the measurements, and their numbers as text.
#include "results.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

// Reduces a result's times to a minimum and a median and turns seconds, sizes and speeds into
// numbers or text; megabytes_per_second needs a minimum above zero.
void Result::summarise() {
    std::sort(times.begin(), times.end());
    min_s = times.empty() ? 0 : times.front();
    // An even count takes the upper of the two middle times: with 4 runs, times[2], the third
    // smallest.
    median_s = times.empty() ? 0 : times[times.size() / 2];
}

double megabytes_per_second(const Row &row) {
    return row.bytes / row.result.min_s / 1e6;
}

double file_size(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) : 0;
}

std::string format(const char *pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string time_text(double seconds) {
    if (seconds < 1e-3) {
        return format("%.1f µs", seconds * 1e6);
    }
    if (seconds < 1) {
        return format("%.2f ms", seconds * 1e3);
    }
    return format("%.2f s", seconds);
}
