// One measurement: one tool on one file, in a process of its own (this
// program started again with --measure), so that its peak memory
// (getrusage) is its own. The process sets the tool up, runs its timed
// call at least RUNS times and, up to 500 runs, for at least a tenth of a
// second, each run followed by the tool's release outside the time, and
// is stopped after 30 s. It prints one line: "ok PEAK_KB SECONDS..." (the
// time of each run) or "fail NOTE".
#pragma once

#include "data_sets.h"
#include "results.h"

#include <string>

// The measurement process: bench_conf --measure TOOL KIND FILE SECTIONS RUNS.
int run_measurement(int argc, char **argv);

// Starts the measurement process `self` of the tool on the file `path` of
// the data set and reads its line; the process's standard error goes to
// the end of the file `log`.
Result spawn_measurement(const std::string &self, const std::string &tool, const DataSet &set,
                         const std::string &path, int runs, const std::string &log);
