// The goals of the benchmark, judged on ratios of the minimum times of one
// run, and the references printed beside them.
#pragma once

#include "data_sets.h"
#include "results.h"

#include <string>
#include <vector>

struct Goal {
    std::string text;       // what is held against what, on which file
    std::string ratio;      // the measured ratio, as text
    std::string threshold;  // the ratio that meets the goal, as text; "" for a reference
    bool met = false;       // whether the ratio meets the threshold
    bool reference = false; // context for the goals, not a goal itself
    std::string note;       // another ratio that explains this one; "" for none
};

// One line of the short answers that open bench/README.md: a question a
// user asks and its answer from this run's minimum times.
struct Answer {
    std::string question;
    std::string answer;
};

// The answers whose tools ran to the end, in the order they are shown.
std::vector<Answer> short_answers(const std::vector<Row> &rows);

// Every goal whose tools ran to the end on its data sets, in the order of
// the report.
std::vector<Goal> judge_goals(const std::vector<Row> &rows, const std::vector<DataSet> &sets);
