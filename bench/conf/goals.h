// The goals of the benchmark, judged on ratios of the minimum times of one
// run, and the references printed beside them.
#pragma once

#include "data_sets.h"
#include "results.h"

#include <string>
#include <vector>

struct Goal {
    std::string text;
    std::string measured;
    bool met;
    bool reference = false; // context for a goal, not a goal itself
};

// Every goal whose tools ran to the end on its data sets, in the order of
// the report. folder holds the data sets' files.
std::vector<Goal> judge_goals(const std::vector<Row> &rows, const std::vector<DataSet> &sets,
                              const std::string &folder);
