// The driver: writes the data sets, measures every chosen tool on every
// chosen data set, judges the goals and writes the report.
#pragma once

#include <string>

struct DriverOptions {
    std::string self;     // this program, started again for each measurement
    std::string folder;   // where the data sets are written
    int rounds = 3;       // turns of every tool of a data set
    int runs = 3;         // the least runs of one turn
    std::string markdown; // the Markdown tables' file; "" for none
    std::string plot;     // the MB/s data's file; "" for none
    std::string answers;  // the short answers' file; "" for none
    std::string sets;     // the data sets' names, comma-separated; "" for all
    std::string tools;    // the tools' names, comma-separated; "" for all
};

// Returns 0, or 1 when the folder could not be made or a report file could
// not be written.
int run_driver(const DriverOptions &options);
