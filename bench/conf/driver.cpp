// The driver: every chosen tool that reads a data set's kind takes a turn
// on it each round, so that a slow spell of the machine falls on all of
// them alike; the runs of all rounds are pooled.
#include "driver.h"

#include "data_sets.h"
#include "goals.h"
#include "measurement.h"
#include "report.h"
#include "tools.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The rows of one data set: every chosen tool that reads its kind, on the
// set's file for that tool. A row's result is ok until a turn fails.
std::vector<Row> rows_of(const DataSet &set, const std::string &tool_filter) {
    std::vector<Row> rows;
    for (const Tool &tool : all_tools()) {
        if (!listed(tool_filter, tool.name) || !listed(tool.kinds, set.kind) ||
            !listed(set.tools, tool.name)) {
            continue;
        }
        const std::string &path = set.*tool.file;
        Row row{set.name, tool.name, tool.label, path, file_size(path), {}};
        row.result.ok = true;
        rows.push_back(row);
    }
    return rows;
}

// One turn of every row a round; a row that was refused or ran out of time
// keeps that failure and takes no more turns.
void measure_rows(const DataSet &set, const DriverOptions &options, const std::string &log,
                  std::vector<Row> &rows) {
    for (int round = 0; round < options.rounds; ++round) {
        for (Row &row : rows) {
            if (!row.result.ok) {
                continue;
            }
            Result r = spawn_measurement(options.self, row.tool, set, row.path, options.runs, log);
            if (!r.ok) {
                row.result = r;
                continue;
            }
            row.result.times.insert(row.result.times.end(), r.times.begin(), r.times.end());
            row.result.peak_kb = std::max(row.result.peak_kb, r.peak_kb);
        }
    }
}

} // namespace

int run_driver(const DriverOptions &options) {
    struct stat folder {};
    if (mkdir(options.folder.c_str(), 0755) != 0 &&
        (stat(options.folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        std::fprintf(stderr, "bench_conf: cannot make the folder %s\n", options.folder.c_str());
        return 1;
    }
    std::printf("bench_conf: writing the files into %s\n", options.folder.c_str());
    std::fflush(stdout);
    const std::vector<DataSet> sets = write_data_sets(options.folder, options.sets);
    const std::string log = options.folder + "/measure.log";
    std::remove(log.c_str());

    std::vector<Row> rows;
    for (const DataSet &set : sets) {
        std::vector<Row> set_rows = rows_of(set, options.tools);
        measure_rows(set, options, log, set_rows);
        for (Row &row : set_rows) {
            row.result.summarise();
            print_row(row);
            rows.push_back(row);
        }
    }

    const std::vector<Goal> goals = judge_goals(rows, sets);
    print_goals(goals);
    if (!options.plot.empty() && !write_plot_data(options.plot, rows)) {
        return 1;
    }
    if (!options.answers.empty() && !write_answers(options.answers, short_answers(rows))) {
        return 1;
    }
    if (!options.markdown.empty() && !write_markdown(options.markdown, rows, goals, options.folder,
                                                     {options.rounds, options.runs})) {
        return 1;
    }
    return 0;
}
