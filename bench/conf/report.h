// The benchmark's report: the rows and goals on the standard output, the
// MB/s data for the picture (mbps.gp) and the Markdown tables of
// bench/README.md.
#pragma once

#include "goals.h"
#include "results.h"

#include <string>
#include <vector>

// One row's line, printed as soon as its data set is measured.
void print_row(const Row &row);
void print_goals(const std::vector<Goal> &goals);

// MB/s by tool (a line each) and data set (a column each); "-" where a
// tool did not read a file. False, after a message, when the file cannot
// be written.
bool write_plot_data(const std::string &path, const std::vector<Row> &rows);

// The short answers as the rows of a two-column Markdown table (no
// heading: the README gives it). False, after a message, when the file
// cannot be written.
bool write_answers(const std::string &path, const std::vector<Answer> &answers);

// How the rows were measured, for the heading of the tables.
struct RunShape {
    int rounds;
    int runs;
};

// A table of the rows of each data set (folder holds their files), then
// the goals. False, after a message, when the file cannot be written.
bool write_markdown(const std::string &path, const std::vector<Row> &rows,
                    const std::vector<Goal> &goals, const std::string &folder, RunShape shape);
