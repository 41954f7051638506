// The report of the rows and goals: standard output, plot data, Markdown.
#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Turns measured rows and judged goals into lines on the standard output, a space-separated table
// for the plot, and Markdown. The file writers share one path: open the file, return false after a
// message if that fails, print without checking each write, and let close_written find out at the
// end whether everything arrived. Rows must already carry their minimum and median, which are
// printed as they stand. They should also come grouped by data set, because write_rows starts a
// new table whenever the set's name changes.
const char *goal_mark(const Goal &goal) {
    return goal.reference ? "ref" : goal.met ? "met" : "NOT";
}

// The reference flag is tested first, so the met flag of a reference has no effect on the verdict.
const char *goal_verdict(const Goal &goal) {
    return goal.reference ? "for comparison" : goal.met ? "met" : "**not met**";
}

// The goal's ratio and, in brackets, the note beside it.
std::string ratio_with_note(const Goal &goal) {
    return goal.note.empty() ? goal.ratio : goal.ratio + " (" + goal.note + ")";
}

// The distinct values of a member of the rows, in their first order.
std::vector<std::string> distinct(const std::vector<Row> &rows, std::string Row::*member) {
    // Keeps first-seen order, which sets the order of the plot's lines and columns; a sorted set
    // would lose it.
    std::vector<std::string> values;
    for (const Row &row : rows) {
        if (std::find(values.begin(), values.end(), row.*member) == values.end()) {
            values.push_back(row.*member);
        }
    }
    return values;
}

// Closes a file written to; false, after a message, when what was written
// did not all reach it.
bool close_written(FILE *file, const std::string &path) {
    // The error flag has to be read before fclose ends the stream. fclose comes first in the test
    // below so that the file is closed even after an earlier error; it also flushes the buffer, so
    // a full disk may show only there.
    bool failed = std::ferror(file) != 0;
    if (std::fclose(file) != 0 || failed) {
        std::fprintf(stderr, "bench_conf: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The row of that tool on that set that ran to the end, or null.
const Row *finished_row(const std::vector<Row> &rows, const std::string &set,
                        const std::string &tool) {
    // The search goes on after a match, so the last finished row wins if there are several.
    const Row *found = nullptr;
    for (const Row &row : rows) {
        if (row.set == set && row.tool == tool && row.result.ok) {
            found = &row;
        }
    }
    return found;
}

void write_heading(FILE *md, RunShape shape) {
    char date[32];
    time_t now = time(nullptr);
    // The date is in UTC, so it can differ from the local one near midnight.
    strftime(date, sizeof date, "%Y-%m-%d", gmtime(&now));
    // The least number of runs per row is the product of the two: 3 rounds of 5 runs are announced
    // as at least 15.
    std::fprintf(md,
                 "Run of %s on %ld cores, Release build. Minimum and median of at least %d "
                 "runs: %d rounds in which every tool of a file takes its turn, each turn a "
                 "process of its own with at least %d runs; peak memory is the largest "
                 "maximum resident size (getrusage) of those processes. MB/s is the size "
                 "of the file that the tool read over the minimum time.\n\n",
                 date, sysconf(_SC_NPROCESSORS_ONLN), shape.rounds * shape.runs, shape.rounds,
                 shape.runs);
}

void write_rows(FILE *md, const std::vector<Row> &rows, const std::string &folder) {
    std::string current;
    for (const Row &row : rows) {
        // The empty initial name makes the first row open a table. Rows of one set that are not
        // adjacent would get a second table.
        if (row.set != current) {
            current = row.set;
            // The size shown is that of the set's .ini file, while a row's MB/s uses the bytes of
            // the file its own tool read.
            std::fprintf(md, "%s**%s** (%.1f MB)\n\n", current == rows.front().set ? "" : "\n",
                         row.set.c_str(), file_size(folder + "/" + row.set + ".ini") / 1e6);
            std::fprintf(md, "| | min | median | MB/s | peak memory |\n");
            std::fprintf(md, "|---|---:|---:|---:|---:|\n");
        }
        if (row.result.ok) {
            // File sizes and speeds count a MB as 1e6 bytes, but peak memory divides kilobytes by
            // 1024: 2048 prints as 2.0 MB.
            std::fprintf(md, "| %s | %s | %s | %.0f | %.1f MB |\n", row.label.c_str(),
                         time_text(row.result.min_s).c_str(),
                         time_text(row.result.median_s).c_str(), megabytes_per_second(row),
                         static_cast<double>(row.result.peak_kb) / 1024.0);
        } else {
            // The note takes the place of the minimum, and the empty cells keep the row at five
            // columns.
            std::fprintf(md, "| %s | %s | | | |\n", row.label.c_str(), row.result.note.c_str());
        }
    }
}

void write_goals(FILE *md, const std::vector<Goal> &goals) {
    std::fprintf(md, "\nGoals, as ratios of the minimum times above: where a goal asks for at "
                     "least, the first tool's speed over the second's; where at most, the first's "
                     "time (or cost per byte) over the second's.\n\n");
    std::fprintf(md, "| goal | ratio | threshold | |\n|---|---:|---|---|\n");
    for (const Goal &g : goals) {
        std::fprintf(md, "| %s | %s | %s | %s |\n", g.text.c_str(), ratio_with_note(g).c_str(),
                     g.threshold.c_str(), goal_verdict(g));
    }
}

} // namespace

void print_row(const Row &row) {
    std::printf("  %-16s %-18s ", row.set.c_str(), row.tool.c_str());
    if (row.result.ok) {
        std::printf("min %10s  median %10s  %8.1f MB/s  peak %6.1f MB  (%zu runs)\n",
                    time_text(row.result.min_s).c_str(), time_text(row.result.median_s).c_str(),
                    megabytes_per_second(row), static_cast<double>(row.result.peak_kb) / 1024.0,
                    row.result.times.size());
    } else {
        std::printf("%s\n", row.result.note.c_str());
    }
    // Without the flush, a line sent to a pipe or file would wait in the buffer while the next
    // measurements run.
    std::fflush(stdout);
}

void print_goals(const std::vector<Goal> &goals) {
    std::printf("\ngoals:\n");
    for (const Goal &g : goals) {
        // A goal without a threshold, such as a reference, ends after its ratio.
        std::printf("  %-4s %s: %s%s%s\n", goal_mark(g), g.text.c_str(), ratio_with_note(g).c_str(),
                    g.threshold.empty() ? "" : ", goal ", g.threshold.c_str());
    }
}

bool write_plot_data(const std::string &path, const std::vector<Row> &rows) {
    FILE *plot = std::fopen(path.c_str(), "w");
    if (plot == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const std::vector<std::string> set_names = distinct(rows, &Row::set);
    std::fprintf(plot, "tool");
    for (const std::string &set : set_names) {
        std::fprintf(plot, " %s", set.c_str());
    }
    std::fprintf(plot, "\n");
    for (const std::string &tool : distinct(rows, &Row::tool)) {
        std::fprintf(plot, "%s", tool.c_str());
        for (const std::string &set : set_names) {
            const Row *found = finished_row(rows, set, tool);
            if (found != nullptr) {
                std::fprintf(plot, " %.1f", megabytes_per_second(*found));
            } else {
                // The placeholder keeps the later values under their own data sets, since columns
                // are told apart only by position.
                std::fprintf(plot, " -");
            }
        }
        std::fprintf(plot, "\n");
    }
    return close_written(plot, path);
}

bool write_answers(const std::string &path, const std::vector<Answer> &answers) {
    FILE *md = std::fopen(path.c_str(), "w");
    if (md == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    for (const Answer &a : answers) {
        std::fprintf(md, "| %s | %s |\n", a.question.c_str(), a.answer.c_str());
    }
    return close_written(md, path);
}

bool write_markdown(const std::string &path, const std::vector<Row> &rows,
                    const std::vector<Goal> &goals, const std::string &folder, RunShape shape) {
    FILE *md = std::fopen(path.c_str(), "w");
    if (md == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    write_heading(md, shape);
    write_rows(md, rows, folder);
    write_goals(md, goals);
    return close_written(md, path);
}
