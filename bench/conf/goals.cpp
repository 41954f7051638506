// The goals, each from the minimum times of the tools it compares.
#include "goals.h"

#include "tables.h"

#include "conf.h"

#include <cstdio>

namespace {

// The minimum times of the rows of one run, by data set and tool.
class Times {
  public:
    explicit Times(const std::vector<Row> &rows) : rows_(rows) {}
    // Whether the tool, or both tools, ran to the end on the data set.
    bool ran(const std::string &set, const std::string &tool) const {
        return measured(rows_, set, tool) != nullptr;
    }
    bool both(const std::string &set, const std::string &a, const std::string &b) const {
        return ran(set, a) && ran(set, b);
    }
    double min(const std::string &set, const std::string &tool) const {
        const Result *r = measured(rows_, set, tool);
        return r != nullptr ? r->min_s : 0.0;
    }

  private:
    const std::vector<Row> &rows_;
};

// The goals of one of the two large files of texts against the floors and
// inih, and of the load from memory against the load from the file.
void text_set_goals(const Times &t, const std::string &set, std::vector<Goal> &goals) {
    if (t.both(set, "conf_load", "fgets")) {
        double share = t.min(set, "fgets") / t.min(set, "conf_load");
        goals.push_back({"`conf_load` at least 25% of the `fgets` floor, " + set,
                         format("%.0f%%", share * 100), share >= 0.25});
    }
    if (t.both(set, "conf_load", "read_copies")) {
        double share = t.min(set, "read_copies") / t.min(set, "conf_load");
        std::string floor = t.both(set, "read_copies", "fgets")
                                ? format(" (read + copies: %.0f%% of the floor)",
                                         100 * t.min(set, "fgets") / t.min(set, "read_copies"))
                                : "";
        goals.push_back({"`conf_load` at least 70% of read + copies, " + set,
                         format("%.0f%%", share * 100) + floor, share >= 0.7});
    }
    if (t.both(set, "conf_load", "inih_parse")) {
        double ratio = t.min(set, "inih_parse") / t.min(set, "conf_load");
        goals.push_back({"`conf_load` at least 1.3× inih's parse alone, " + set,
                         format("%.2f×", ratio), ratio >= 1.3});
    }
    if (t.both(set, "conf_load", "inih")) {
        double ratio = t.min(set, "inih") / t.min(set, "conf_load");
        goals.push_back({"`conf_load` at least 2× inih keeping the values, " + set,
                         format("%.2f×", ratio), ratio >= 2.0});
    }
    if (t.both(set, "conf_load", "conf_load_buffer")) {
        double ratio = t.min(set, "conf_load") / t.min(set, "conf_load_buffer");
        goals.push_back({"`conf_load_buffer` at least 1.2× `conf_load`, " + set,
                         format("%.2f×", ratio), ratio >= 1.2});
    }
}

// The same lines with every value kept as a heap copy of its text: a typed
// load no slower than that converts a number for no more than a copy of
// its text costs.
void typed_values_goal(const Times &t, std::vector<Goal> &goals) {
    const std::string set = "plain_1000000";
    if (t.both(set, "conf_load", "conf_load_text")) {
        double ratio = t.min(set, "conf_load") / t.min(set, "conf_load_text");
        goals.push_back({"typed values: `conf_load` of plain_1000000 with its types within 1.0× "
                         "of the same load keeping every value as text",
                         format("%.2f×", ratio), ratio <= 1.0});
    }
}

// For comparison: what the heap copies cost the floor, and how near the
// load comes to the floor with them.
void copies_references(const Times &t, const std::vector<DataSet> &sets, std::vector<Goal> &goals) {
    for (const DataSet &set : sets) {
        if (t.both(set.name, "fgets_copies", "fgets") && t.ran(set.name, "conf_load")) {
            double share = t.min(set.name, "fgets") / t.min(set.name, "fgets_copies");
            double load = t.min(set.name, "fgets_copies") / t.min(set.name, "conf_load");
            goals.push_back(
                {"the floor with a heap copy of every value and section name, " + set.name,
                 format("%.0f%% of the floor's speed", share * 100) +
                     format("; `conf_load` %.0f%% of its speed", load * 100),
                 true, true});
        }
    }
}

void cost_per_byte_goal(const Times &t, const std::string &folder, std::vector<Goal> &goals) {
    if (t.ran("sections_1000", "conf_load") && t.ran("sections_100000", "conf_load")) {
        double small =
            t.min("sections_1000", "conf_load") / file_size(folder + "/sections_1000.ini");
        double large =
            t.min("sections_100000", "conf_load") / file_size(folder + "/sections_100000.ini");
        goals.push_back({"cost per byte at 100,000 sections within 1.2× of 1,000",
                         format("%.2f×", large / small), large / small <= 1.2});
    }
}

// The size of the file that conf_save writes for the table loaded from a
// sectioned file of `sections` locations.
double saved_size(const std::string &path, int sections) {
    Tables tables("sectioned", sections);
    std::string out = path + ".size";
    double size = 0;
    if (conf_load(path.c_str(), tables.table.data(), CONF_SECTIONED) == sections &&
        conf_save(out.c_str(), tables.table.data(), CONF_SECTIONED, section_count) == 0) {
        size = file_size(out);
    }
    tables.release();
    std::remove(out.c_str());
    return size;
}

// The save against the floor's time scaled to the bytes that it writes.
void save_goal(const Times &t, const std::string &folder, std::vector<Goal> &goals) {
    const std::string set = "sections_100000";
    if (!t.both(set, "conf_save_nosync", "fgets")) {
        return;
    }
    double saved = saved_size(folder + "/sections_100000.ini", 100000);
    double read = file_size(folder + "/sections_100000.ini");
    double floor = t.min(set, "fgets") * saved / read;
    double ratio = t.min(set, "conf_save_nosync") / floor;
    std::string with_fsync = t.ran(set, "conf_save") ? format(" (with the `fsync`: %.2f×)",
                                                              t.min(set, "conf_save") / floor)
                                                     : "";
    goals.push_back({"`conf_save` of sections_100000 without its `fsync` within 2× of the "
                     "floor's time for the same bytes",
                     format("%.2f×", ratio) + with_fsync, ratio <= 2.0});
}

void fetch_goals(const Times &t, const std::vector<DataSet> &sets, std::vector<Goal> &goals) {
    for (const DataSet &set : sets) {
        if (t.both(set.name, "conf_fetch_last", "conf_load")) {
            double ratio = t.min(set.name, "conf_load") / t.min(set.name, "conf_fetch_last");
            goals.push_back(
                {"`conf_fetch` of the last key at least as fast as `conf_load`, " + set.name,
                 format("%.2f× `conf_load`'s speed", ratio), ratio >= 1.0});
        }
    }
    if (t.ran("sections_1000", "conf_fetch_first") &&
        t.ran("sections_100000", "conf_fetch_first")) {
        double ratio = t.min("sections_100000", "conf_fetch_first") /
                       t.min("sections_1000", "conf_fetch_first");
        goals.push_back({"`conf_fetch` of the first section's key independent of the length "
                         "(100,000 against 1,000 sections, within 1.5×)",
                         format("%.2f×", ratio), ratio <= 1.5});
    }
}

} // namespace

std::vector<Goal> judge_goals(const std::vector<Row> &rows, const std::vector<DataSet> &sets,
                              const std::string &folder) {
    Times t(rows);
    std::vector<Goal> goals;
    // The two large files of texts: the locations and the plain lines.
    for (const char *set : {"sections_100000", "strings_1000000"}) {
        text_set_goals(t, set, goals);
    }
    typed_values_goal(t, goals);
    copies_references(t, sets, goals);
    cost_per_byte_goal(t, folder, goals);
    save_goal(t, folder, goals);
    fetch_goals(t, sets, goals);
    return goals;
}
