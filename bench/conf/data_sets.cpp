// Generates the benchmark's files. Every value comes from a fixed
// pseudo-random sequence, so two runs read the same bytes.
#include "data_sets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

const char *const plain_keys[16] = {"int_alpha",    "int_beta",    "int_gamma",   "int_hex",
                                    "uint_alpha",   "uint_beta",   "flag_alpha",  "flag_beta",
                                    "double_alpha", "double_beta", "float_alpha", "long_alpha",
                                    "ulong_alpha",  "list_alpha",  "list_beta",   "list_gamma"};
const char *const location_keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                                      "custom_prefix"};
const char *const name_keys[5] = {"name1", "name2", "name3", "name4", "name5"};
const char *const block_keys[4] = {"list_a", "list_b", "list_c", "list_d"};

namespace {

// A 64-bit linear congruential sequence; the high bits are used.
struct Sequence {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

// A file written through a large buffer; the process ends on a failure,
// since a benchmark without its files has nothing to measure.
class Output {
  public:
    explicit Output(const std::string &path) : path_(path), stream_(std::fopen(path.c_str(), "w")) {
        if (stream_ == nullptr) {
            std::perror(path.c_str());
            std::exit(1);
        }
        std::setvbuf(stream_, nullptr, _IOFBF, 1 << 20);
    }
    ~Output() {
        if (std::ferror(stream_) || std::fclose(stream_) != 0) {
            std::fprintf(stderr, "bench_conf: cannot write %s\n", path_.c_str());
            std::exit(1);
        }
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    void put(const std::string &text) { std::fwrite(text.data(), 1, text.size(), stream_); }
    template <typename... Args> void print(const char *format, Args... args) {
        std::fprintf(stream_, format, args...);
    }

  private:
    std::string path_;
    FILE *stream_;
};

// One section: its name and its five values, in the order of its kind's
// keys.
struct Section {
    std::string name;
    std::string values[5];
};

Section location(Sequence &random, int i) {
    static const char *const countries[] = {"1", "44", "33", "49", "81", "61"};
    static const char *const prefixes[] = {"", "9,", "*70,"};
    Section s;
    char name[32];
    std::snprintf(name, sizeof name, "loc%06d", i + 1);
    s.name = name;
    int c = static_cast<int>(random.next() % 6);
    s.values[0] = countries[c];
    s.values[1] = std::to_string(20 + random.next() % 980);
    s.values[2] = c == 0 ? "011" : "00";
    s.values[3] = c == 0 ? "1" : "0";
    s.values[4] = prefixes[random.next() % 3];
    return s;
}

// "entryNNNNNNN" and a text of fourteen letters and digits for each key.
Section named_texts(Sequence &random, int i) {
    Section s;
    char text[32];
    std::snprintf(text, sizeof text, "entry%07d", i + 1);
    s.name = text;
    for (std::string &value : s.values) {
        std::snprintf(text, sizeof text, "value-%08X", static_cast<unsigned>(random.next()));
        value = text;
    }
    return s;
}

// What makes the sections of one sectioned kind.
struct SectionedKind {
    const char *kind;
    const char *comment; // the file's first line
    Section (*make)(Sequence &random, int i);
};

const SectionedKind locations = {
    "sectioned", "# Dialing locations generated for the benchmark: one section per location.",
    location};
const SectionedKind names = {"names", "# Sections of five named texts generated for the benchmark.",
                             named_texts};

// A sectioned data set read by `tools`: its sections, each key's '='
// aligned under the others, and the libconfig form (a list of groups) when
// libconfig is among the tools.
DataSet sectioned(const std::string &folder, const std::string &name, const SectionedKind &of,
                  int sections, const std::string &tools) {
    DataSet set;
    set.name = name;
    set.kind = of.kind;
    set.sections = sections;
    set.tools = tools;
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = set.conf;
    set.keyfile = set.conf;
    const bool for_libconfig = listed(tools, "libconfig");
    set.libconfig = for_libconfig ? folder + "/" + set.name + ".cfg" : "";
    const char *const *keys = section_keys(set.kind);
    int width = 0;
    for (int k = 0; k < 5; ++k) {
        width = std::max(width, static_cast<int>(std::strlen(keys[k])));
    }
    Sequence random;
    Output conf(set.conf);
    std::unique_ptr<Output> cfg(for_libconfig ? new Output(set.libconfig) : nullptr);
    conf.print("%s\n\n", of.comment);
    if (cfg) {
        cfg->put("locations = (\n");
    }
    for (int i = 0; i < sections; ++i) {
        Section s = of.make(random, i);
        conf.print("[%s]\n", s.name.c_str());
        for (int k = 0; k < 5; ++k) {
            // Bare where the text allows it, quoted where it must be (the
            // empty text) or may be.
            const std::string &v = s.values[k];
            bool quoted = v.empty() || v[0] == '*';
            conf.print("%-*s = %s%s%s\n", width, keys[k], quoted ? "\"" : "", v.c_str(),
                       quoted ? "\"" : "");
        }
        conf.put("\n");
        if (cfg) {
            cfg->print("  { name = \"%s\";", s.name.c_str());
            for (int k = 0; k < 5; ++k) {
                cfg->print(" %s = \"%s\";", keys[k], s.values[k].c_str());
            }
            cfg->print(" }%s\n", i + 1 < sections ? "," : "");
        }
    }
    if (cfg) {
        cfg->put(");\n");
    }
    return set;
}

// One value for plain key number k, in the text form of its type.
std::string plain_value(Sequence &random, int k, int line) {
    char text[64];
    uint32_t r = random.next();
    switch (k) {
    case 0:
    case 1:
    case 2:
    case 11:
        std::snprintf(text, sizeof text, "%d", static_cast<int>(r % 2000001) - 1000000);
        break;
    case 3:
        std::snprintf(text, sizeof text, "0x%X", r % 0x7fffffff);
        break;
    case 4:
    case 5:
    case 12:
        std::snprintf(text, sizeof text, "%u", r);
        break;
    case 6:
    case 7: {
        static const char *const words[] = {"yes", "no", "True", "False"};
        std::snprintf(text, sizeof text, "%s", words[r % 4]);
        break;
    }
    case 8:
    case 9:
        std::snprintf(text, sizeof text, "%.6f", (r % 100000000) / 1000.0);
        break;
    case 10:
        std::snprintf(text, sizeof text, "%.3f", (r % 100000) / 100.0);
        break;
    case 13:
    case 14:
        std::snprintf(text, sizeof text, "item-%07d", line);
        break;
    default:
        std::snprintf(text, sizeof text, "\"two words %d\"", line);
        break;
    }
    return text;
}

DataSet plain(const std::string &folder, const std::string &name, int lines) {
    DataSet set;
    set.name = name;
    set.kind = "plain";
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = set.conf;
    set.keyfile = folder + "/" + set.name + ".keyfile.ini";
    set.libconfig = folder + "/" + set.name + ".cfg";
    Sequence random;
    Output conf(set.conf);
    Output keyfile(set.keyfile);
    Output cfg(set.libconfig);
    keyfile.put("[main]\n");
    for (int i = 0; i + 1 < lines; ++i) {
        int k = i % 16;
        std::string value = plain_value(random, k, i);
        conf.print("%s = %s\n", plain_keys[k], value.c_str());
        keyfile.print("%s = %s\n", plain_keys[k], value.c_str());
        // libconfig refuses a name twice in a group: each line is its own
        // setting, strings quoted and booleans in its own words.
        if (k >= 13) {
            cfg.print("%s_%07d = \"%s\";\n", plain_keys[k], i,
                      value[0] == '"' ? value.substr(1, value.size() - 2).c_str() : value.c_str());
        } else if (k == 6 || k == 7) {
            bool truth = value == "yes" || value == "True";
            cfg.print("%s_%07d = %s;\n", plain_keys[k], i, truth ? "true" : "false");
        } else {
            cfg.print("%s_%07d = %s;\n", plain_keys[k], i, value.c_str());
        }
    }
    // The last line holds the only occurrence of its key.
    conf.put("checksum = 7\n");
    keyfile.put("checksum = 7\n");
    cfg.put("checksum = 7;\n");
    return set;
}

DataSet long_line(const std::string &folder, const std::string &name, size_t length) {
    DataSet set;
    set.name = name;
    set.kind = "long_line";
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = set.conf;
    set.keyfile = folder + "/" + set.name + ".keyfile.ini";
    set.libconfig = folder + "/" + set.name + ".cfg";
    std::string text(length, 'x');
    for (size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    Output(set.conf).put("blob = " + text + "\n");
    Output(set.keyfile).put("[main]\nblob = " + text + "\n");
    Output(set.libconfig).put("blob = \"" + text + "\";\n");
    return set;
}

DataSet blocks(const std::string &folder, const std::string &name, int block_count, int values) {
    DataSet set;
    set.name = name;
    set.kind = "blocks";
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = folder + "/" + set.name + ".inih.ini";
    set.keyfile = folder + "/" + set.name + ".keyfile.ini";
    set.libconfig = folder + "/" + set.name + ".cfg";
    Output conf(set.conf);
    Output ini(set.ini);
    Output keyfile(set.keyfile);
    Output cfg(set.libconfig);
    keyfile.put("[main]\n");
    int item = 0;
    for (int b = 0; b < block_count; ++b) {
        const char *key = block_keys[b % 4];
        conf.print("%s = {\n", key);
        // inih's own list form: indented lines continue the last name.
        ini.print("%s = item-%07d\n", key, item);
        keyfile.print("block_%03d=", b);
        cfg.print("block_%03d = [", b);
        for (int v = 0; v < values; ++v, ++item) {
            conf.print("    item-%07d\n", item);
            if (v > 0) {
                ini.print("    item-%07d\n", item);
            }
            keyfile.print("item-%07d;", item);
            cfg.print("%s\"item-%07d\"", v > 0 ? ", " : " ", item);
        }
        conf.put("}\n");
        keyfile.put("\n");
        cfg.put(" ];\n");
    }
    conf.put("checksum = 7\n");
    ini.put("checksum = 7\n");
    keyfile.put("checksum = 7\n");
    cfg.put("checksum = 7;\n");
    return set;
}

// Plain lines of text values alone: `lines` lines over the four list keys
// of the blocks, every value a short word appended to its key's list, and
// the `checksum` line. inih reads the same file.
DataSet strings(const std::string &folder, const std::string &name, int lines) {
    DataSet set;
    set.name = name;
    set.kind = "strings";
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = set.conf;
    Output conf(set.conf);
    for (int i = 0; i + 1 < lines; ++i) {
        conf.print("%s = item-%07d\n", block_keys[i % 4], i);
    }
    conf.put("checksum = 7\n");
    return set;
}

// The tools of the largest location file: the load whose cost per byte is
// held against the smaller files', and the floors and inih's parse beside
// it, whose cost per byte does not grow with the number of sections.
const char *const largest_file_tools = "fgets,read_copies,conf_load,inih_parse";
// The tools of the file of named texts: the load against the floors and
// inih, and GKeyFile (iniparser takes more than its 30 s on 100,000
// sections).
const char *const named_texts_tools =
    "fgets,read_copies,conf_load,conf_load_buffer,inih,inih_parse,gkeyfile";

} // namespace

const char *const *section_keys(const std::string &kind) {
    if (kind == "sectioned") {
        return location_keys;
    }
    return kind == "names" ? name_keys : nullptr;
}

bool listed(const std::string &list, const std::string &name) {
    if (list.empty()) {
        return true;
    }
    return ("," + list + ",").find("," + name + ",") != std::string::npos;
}

std::vector<DataSet> write_data_sets(const std::string &folder, const std::string &chosen) {
    std::vector<DataSet> sets;
    for (int sections : {1000, 10000, 100000, 1000000}) {
        std::string name = "sections_" + std::to_string(sections);
        if (listed(chosen, name)) {
            sets.push_back(sectioned(folder, name, locations, sections,
                                     sections == 1000000 ? largest_file_tools : ""));
        }
    }
    if (listed(chosen, "names_100000")) {
        sets.push_back(sectioned(folder, "names_100000", names, 100000, named_texts_tools));
    }
    if (listed(chosen, "plain_1000000")) {
        sets.push_back(plain(folder, "plain_1000000", 1000000));
    }
    if (listed(chosen, "strings_1000000")) {
        sets.push_back(strings(folder, "strings_1000000", 1000000));
    }
    if (listed(chosen, "long_line_10MB")) {
        sets.push_back(long_line(folder, "long_line_10MB", 10000000));
    }
    if (listed(chosen, "blocks_100x10000")) {
        sets.push_back(blocks(folder, "blocks_100x10000", 100, 10000));
    }
    return sets;
}
