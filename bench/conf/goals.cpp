// The goals, each from the minimum times of the tools it compares.
#include "goals.h"

#include <cstdio>

namespace {

// The minimum times of the rows of one run, by data set and tool.
class Times {
  public:
    explicit Times(const std::vector<Row> &rows) : rows_(rows) {}
    // Whether the tool, or both tools, ran to the end on the data set.
    bool ran(const std::string &set, const std::string &tool) const {
        return finished(set, tool) != nullptr;
    }
    bool both(const std::string &set, const std::string &a, const std::string &b) const {
        return ran(set, a) && ran(set, b);
    }
    double min(const std::string &set, const std::string &tool) const {
        const Row *row = finished(set, tool);
        return row != nullptr ? row->result.min_s : 0.0;
    }
    // The minimum time over the size of the file that the tool read.
    double per_byte(const std::string &set, const std::string &tool) const {
        const Row *row = finished(set, tool);
        return row != nullptr && row->bytes > 0 ? row->result.min_s / row->bytes : 0.0;
    }

    // The row of a tool that ran to the end on the set, or null.
    const Row *row(const std::string &set, const std::string &tool) const {
        return finished(set, tool);
    }

  private:
    const Row *finished(const std::string &set, const std::string &tool) const {
        for (const Row &row : rows_) {
            if (row.set == set && row.tool == tool) {
                return row.result.ok ? &row : nullptr;
            }
        }
        return nullptr;
    }
    const std::vector<Row> &rows_;
};

// How a ratio is shown: as a share of 100 or as a factor.
enum class Shown { percent, times };

std::string shown(double ratio, Shown as) {
    return as == Shown::percent ? format("%.0f%%", ratio * 100) : format("%.2f×", ratio);
}

std::string threshold_text(const char *bound, double threshold, Shown as) {
    return std::string(bound) +
           (as == Shown::percent ? format(" %g%%", threshold * 100) : format(" %g×", threshold));
}

Goal judged(const std::string &text, const std::string &ratio, const std::string &threshold,
            bool met) {
    Goal g;
    g.text = text;
    g.ratio = ratio;
    g.threshold = threshold;
    g.met = met;
    return g;
}

Goal at_least(const std::string &text, double ratio, double threshold, Shown as) {
    return judged(text, shown(ratio, as), threshold_text("at least", threshold, as),
                  ratio >= threshold);
}

Goal at_most(const std::string &text, double ratio, double threshold, Shown as) {
    return judged(text, shown(ratio, as), threshold_text("at most", threshold, as),
                  ratio <= threshold);
}

Goal reference(const std::string &text, const std::string &ratio) {
    Goal g = judged(text, ratio, "", true);
    g.reference = true;
    return g;
}

// The name of a tool in the text of a goal.
std::string named(const std::string &tool) {
    if (tool == "fgets") {
        return "the `fgets` floor";
    }
    if (tool == "read_copies") {
        return "read + copies";
    }
    if (tool == "inih_parse") {
        return "inih's parse alone";
    }
    if (tool == "inih") {
        return "inih keeping the values";
    }
    return "`" + tool + "`";
}

// "2.4× inih keeping the values, 1.8× inih's parse alone": the load's speed
// against each peer of the list that ran on the set.
std::string against_peers(const Times &t, const std::string &set) {
    static const struct {
        const char *tool;
        const char *name;
    } peers[] = {{"inih", "inih keeping the values"},
                 {"inih_parse", "inih's parse alone"},
                 {"gkeyfile", "GKeyFile"},
                 {"libconfig", "libconfig"}};
    std::string text;
    for (const auto &peer : peers) {
        if (t.both(set, "conf_load", peer.tool)) {
            text += (text.empty() ? "" : ", ") +
                    shown(t.min(set, peer.tool) / t.min(set, "conf_load"), Shown::times) + " " +
                    peer.name;
        }
    }
    return text;
}

// The cost per byte of the load as the number of sections grows a
// hundredfold; beside it the same for the tools whose work per byte does
// not depend on the number of sections.
void growth_goals(const Times &t, std::vector<Goal> &goals) {
    const std::string small = "sections_10000";
    const std::string large = "sections_1000000";
    for (const char *tool : {"conf_load", "fgets", "read_copies", "inih_parse"}) {
        if (!t.ran(small, tool) || !t.ran(large, tool)) {
            continue;
        }
        double growth = t.per_byte(large, tool) / t.per_byte(small, tool);
        std::string text = "cost per byte of " + named(tool) + ", " + large + " against " + small;
        goals.push_back(std::string(tool) == "conf_load"
                            ? at_most(text, growth, 1.15, Shown::times)
                            : reference(text, shown(growth, Shown::times)));
    }
}

// The large files of texts, and the shares of the floors' speeds that the
// load must reach on each.
struct LargeFile {
    const char *set;
    double floor_share;  // of the fgets floor
    double copies_share; // of read + copies
};

const LargeFile large_files[] = {
    {"names_100000", 0.35, 0.60},
    {"sections_100000", 0.35, 0.60},
    {"strings_1000000", 0.30, 0.50},
};

void floor_goals(const Times &t, std::vector<Goal> &goals) {
    for (const LargeFile &file : large_files) {
        const std::string set = file.set;
        if (t.both(set, "conf_load", "fgets")) {
            goals.push_back(at_least("`conf_load` against the `fgets` floor, " + set,
                                     t.min(set, "fgets") / t.min(set, "conf_load"),
                                     file.floor_share, Shown::percent));
        }
    }
    for (const LargeFile &file : large_files) {
        const std::string set = file.set;
        if (t.both(set, "conf_load", "read_copies")) {
            Goal g = at_least("`conf_load` against read + copies, " + set,
                              t.min(set, "read_copies") / t.min(set, "conf_load"),
                              file.copies_share, Shown::percent);
            if (t.ran(set, "fgets")) {
                g.note = "read + copies: " +
                         shown(t.min(set, "fgets") / t.min(set, "read_copies"), Shown::percent) +
                         " of the floor";
            }
            goals.push_back(g);
        }
    }
}

// The load against inih's parse alone and inih keeping the values.
void inih_goals(const Times &t, std::vector<Goal> &goals) {
    const struct {
        const char *tool;
        double factor;
    } peers[] = {{"inih_parse", 1.3}, {"inih", 2.0}};
    for (const auto &peer : peers) {
        for (const LargeFile &file : large_files) {
            const std::string set = file.set;
            if (t.both(set, "conf_load", peer.tool)) {
                goals.push_back(at_least("`conf_load` against " + named(peer.tool) + ", " + set,
                                         t.min(set, peer.tool) / t.min(set, "conf_load"),
                                         peer.factor, Shown::times));
            }
        }
    }
}

void buffer_goals(const Times &t, std::vector<Goal> &goals) {
    for (const LargeFile &file : large_files) {
        const std::string set = file.set;
        if (t.both(set, "conf_load", "conf_load_buffer")) {
            goals.push_back(at_least("`conf_load_buffer` against `conf_load`, " + set,
                                     t.min(set, "conf_load") / t.min(set, "conf_load_buffer"), 1.2,
                                     Shown::times));
        }
    }
}

// The save without its fsync against one write() of the same bytes and a
// rename, on every file where both ran; the save with its fsync beside.
void save_goals(const Times &t, const std::vector<DataSet> &sets, std::vector<Goal> &goals) {
    for (const DataSet &set : sets) {
        if (!t.both(set.name, "conf_save_nosync", "write_rename")) {
            continue;
        }
        double floor = t.min(set.name, "write_rename");
        Goal g = at_most("`conf_save` without its `fsync`, against one `write()` of its bytes "
                         "and a rename, " +
                             set.name,
                         t.min(set.name, "conf_save_nosync") / floor, 2.0, Shown::times);
        if (t.ran(set.name, "conf_save")) {
            g.note =
                "with its `fsync`: " + shown(t.min(set.name, "conf_save") / floor, Shown::times);
        }
        goals.push_back(g);
    }
}

// The same lines with every value kept as a heap copy of its text: a typed
// load no slower than that converts a number for no more than a copy of
// its text costs.
void typed_values_goal(const Times &t, std::vector<Goal> &goals) {
    const std::string set = "plain_1000000";
    if (t.both(set, "conf_load", "conf_load_text")) {
        goals.push_back(at_most("typed values: `conf_load` of " + set +
                                    " with its types against the same load keeping every value "
                                    "as text",
                                t.min(set, "conf_load") / t.min(set, "conf_load_text"), 1.0,
                                Shown::times));
    }
}

// For comparison: what the heap copies cost the floor, and how near the
// load comes to the floor with them.
void copies_references(const Times &t, const std::vector<DataSet> &sets, std::vector<Goal> &goals) {
    for (const DataSet &set : sets) {
        if (t.both(set.name, "fgets_copies", "fgets") && t.ran(set.name, "conf_load")) {
            Goal g = reference(
                "the floor with a heap copy of every value and section name, "
                "against the floor, " +
                    set.name,
                shown(t.min(set.name, "fgets") / t.min(set.name, "fgets_copies"), Shown::percent));
            g.note = "`conf_load` " +
                     shown(t.min(set.name, "fgets_copies") / t.min(set.name, "conf_load"),
                           Shown::percent) +
                     " of its speed";
            goals.push_back(g);
        }
    }
}

void fetch_goals(const Times &t, const std::vector<DataSet> &sets, std::vector<Goal> &goals) {
    for (const DataSet &set : sets) {
        if (t.both(set.name, "conf_fetch_last", "conf_load")) {
            goals.push_back(
                at_least("`conf_fetch` of the last key against `conf_load`, " + set.name,
                         t.min(set.name, "conf_load") / t.min(set.name, "conf_fetch_last"), 1.0,
                         Shown::times));
        }
    }
    if (t.ran("sections_1000", "conf_fetch_first") &&
        t.ran("sections_100000", "conf_fetch_first")) {
        goals.push_back(at_most("`conf_fetch` of the first section's key independent of the "
                                "length: its time on sections_100000 against sections_1000",
                                t.min("sections_100000", "conf_fetch_first") /
                                    t.min("sections_1000", "conf_fetch_first"),
                                1.5, Shown::times));
    }
}

} // namespace

std::vector<Answer> short_answers(const std::vector<Row> &rows) {
    const Times t(rows);
    std::vector<Answer> answers;
    auto speed = [&](const std::string &set, const std::string &tool) {
        const Row *row = t.row(set, tool);
        return format("%.0f MB/s", megabytes_per_second(*row));
    };
    const struct {
        const char *set;
        const char *question;
    } loads[] = {
        {"sections_100000", "How fast does `conf_load` read 100,000 location sections (10.9 MB)?"},
        {"strings_1000000", "And a million list values (22 MB)?"}};
    for (const auto &load : loads) {
        if (!t.ran(load.set, "conf_load")) {
            continue;
        }
        std::string answer = speed(load.set, "conf_load");
        std::string peers = against_peers(t, load.set);
        if (!peers.empty()) {
            answer += ": " + peers;
        }
        if (t.ran(load.set, "fgets")) {
            answer +=
                "; " +
                shown(t.min(load.set, "fgets") / t.min(load.set, "conf_load"), Shown::percent) +
                " of a bare `fgets` loop";
        }
        answers.push_back({load.question, answer});
    }
    const std::string largest = "sections_1000000";
    if (t.ran(largest, "conf_load")) {
        const Row *row = t.row(largest, "conf_load");
        double peak = static_cast<double>(row->result.peak_kb) * 1024.0;
        answers.push_back({"How much memory does a load take?",
                           format("%.0f MB", peak / 1e6) +
                               " at most for 1,000,000 sections (a file of " +
                               format("%.0f MB", row->bytes / 1e6) + "), " +
                               shown(peak / row->bytes, Shown::times) +
                               " the file, the process's own memory included"});
    }
    const std::string saved = "sections_100000";
    if (t.both(saved, "conf_save", "write_rename")) {
        answers.push_back(
            {"How long does `conf_save` of those 100,000 sections take?",
             time_text(t.min(saved, "conf_save")) + " with its `fsync`" +
                 (t.ran(saved, "conf_save_nosync")
                      ? ", " + time_text(t.min(saved, "conf_save_nosync")) + " without"
                      : std::string()) +
                 "; one `write()` of the same bytes and a rename take " +
                 time_text(t.min(saved, "write_rename"))});
    }
    return answers;
}

std::vector<Goal> judge_goals(const std::vector<Row> &rows, const std::vector<DataSet> &sets) {
    Times t(rows);
    std::vector<Goal> goals;
    growth_goals(t, goals);
    floor_goals(t, goals);
    inih_goals(t, goals);
    buffer_goals(t, goals);
    save_goals(t, sets, goals);
    typed_values_goal(t, goals);
    copies_references(t, sets, goals);
    fetch_goals(t, sets, goals);
    return goals;
}
