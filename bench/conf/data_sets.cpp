// Generates the benchmark's files. Every value comes from a fixed
// pseudo-random sequence, so two runs read the same bytes.
#include "data_sets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

const char *const plain_keys[16] = {"int_alpha",    "int_beta",    "int_gamma",   "int_hex",
                                    "uint_alpha",   "uint_beta",   "flag_alpha",  "flag_beta",
                                    "double_alpha", "double_beta", "float_alpha", "long_alpha",
                                    "ulong_alpha",  "list_alpha",  "list_beta",   "list_gamma"};
const char *const location_keys[5] = {"country_code", "area_code", "int_code", "nat_code",
                                      "custom_prefix"};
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

struct Location {
    std::string name, country, area, international, national, prefix;
};

Location location(Sequence &random, int i) {
    static const char *const countries[] = {"1", "44", "33", "49", "81", "61"};
    static const char *const prefixes[] = {"", "9,", "*70,"};
    Location l;
    char name[32];
    std::snprintf(name, sizeof name, "loc%06d", i + 1);
    l.name = name;
    int c = static_cast<int>(random.next() % 6);
    l.country = countries[c];
    l.area = std::to_string(20 + random.next() % 980);
    l.international = c == 0 ? "011" : "00";
    l.national = c == 0 ? "1" : "0";
    l.prefix = prefixes[random.next() % 3];
    return l;
}

DataSet sectioned(const std::string &folder, int sections) {
    DataSet set;
    set.name = "sections_" + std::to_string(sections);
    set.kind = "sectioned";
    set.sections = sections;
    set.conf = folder + "/" + set.name + ".ini";
    set.ini = set.conf;
    set.keyfile = set.conf;
    set.libconfig = folder + "/" + set.name + ".cfg";
    Sequence random;
    Output conf(set.conf);
    Output cfg(set.libconfig);
    conf.put("# Dialing locations generated for the benchmark: one section per location.\n\n");
    cfg.put("locations = (\n");
    for (int i = 0; i < sections; ++i) {
        Location l = location(random, i);
        // Bare where the text allows it, quoted where it must be (the empty
        // prefix) or may be.
        std::string prefix =
            l.prefix.empty() || l.prefix[0] == '*' ? "\"" + l.prefix + "\"" : l.prefix;
        conf.print("[%s]\ncountry_code  = %s\narea_code     = %s\nint_code      = %s\n"
                   "nat_code      = %s\ncustom_prefix = %s\n\n",
                   l.name.c_str(), l.country.c_str(), l.area.c_str(), l.international.c_str(),
                   l.national.c_str(), prefix.c_str());
        cfg.print("  { name = \"%s\"; country_code = \"%s\"; area_code = \"%s\"; int_code = "
                  "\"%s\"; nat_code = \"%s\"; custom_prefix = \"%s\"; }%s\n",
                  l.name.c_str(), l.country.c_str(), l.area.c_str(), l.international.c_str(),
                  l.national.c_str(), l.prefix.c_str(), i + 1 < sections ? "," : "");
    }
    cfg.put(");\n");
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

DataSet plain(const std::string &folder, int lines) {
    DataSet set;
    set.name = "plain_" + std::to_string(lines);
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

DataSet long_line(const std::string &folder, size_t length) {
    DataSet set;
    set.name = "long_line_" + std::to_string(length / 1000000) + "MB";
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

DataSet blocks(const std::string &folder, int block_count, int values) {
    DataSet set;
    set.name = "blocks_" + std::to_string(block_count) + "x" + std::to_string(values);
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
DataSet strings(const std::string &folder, int lines) {
    DataSet set;
    set.name = "strings_" + std::to_string(lines);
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

} // namespace

std::vector<DataSet> write_data_sets(const std::string &folder) {
    std::vector<DataSet> sets;
    for (int sections : {1000, 10000, 100000}) {
        sets.push_back(sectioned(folder, sections));
    }
    sets.push_back(plain(folder, 1000000));
    sets.push_back(strings(folder, 1000000));
    sets.push_back(long_line(folder, 10000000));
    sets.push_back(blocks(folder, 100, 10000));
    return sets;
}
