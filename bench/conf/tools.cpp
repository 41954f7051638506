// The table of tools, and the steps of the library's own tools and of its
// peers.
#include "tools.h"

#include "floors.h"
#include "peers.h"

#include <cstdio>
#include <cstdlib>

Work::~Work() {
    free_copies(*this);
    std::free(text);
    if (!saved.empty()) {
        std::remove(saved.c_str());
    }
    if (!temporary.empty()) {
        std::remove(temporary.c_str());
    }
}

namespace {

// ---------------------------------------------------------------------------
// Set-ups and releases.

const char *no_set_up(Work &) {
    return nullptr;
}

void nothing_to_release(Work &) {}

const char *typed_tables(Work &work) {
    work.tables = std::make_unique<Tables>(work.kind, work.sections);
    return nullptr;
}

const char *text_tables(Work &work) {
    work.tables = std::make_unique<Tables>(work.kind, work.sections, true);
    return nullptr;
}

void release_tables(Work &work) {
    work.tables->release();
}

// Reads the whole file at path into content; false when it cannot.
bool read_whole(const std::string &path, std::string &content) {
    FILE *stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) {
        return false;
    }
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        content.append(chunk, got);
    }
    bool failed = std::ferror(stream) != 0;
    return std::fclose(stream) == 0 && !failed;
}

// The whole file read into memory before the runs.
const char *file_in_memory(Work &work) {
    if (!read_whole(work.path, work.content)) {
        return "could not read the file";
    }
    return typed_tables(work);
}

// The table that conf_save writes: the file loaded, and the name of the
// file that the save writes beside it (removed after the runs).
const char *loaded_tables(Work &work) {
    typed_tables(work);
    if (conf_load(work.path.c_str(), work.tables->table.data(), layout_of(work.kind)) !=
        expected_load_result(work.kind, work.sections)) {
        return "could not load";
    }
    work.saved = work.path + ".saved";
    return nullptr;
}

bool save(Work &work);

// The write floor's: the bytes that conf_save writes for the loaded table,
// in memory, and the file they replace, which that save made.
const char *saved_bytes(Work &work) {
    if (const char *problem = loaded_tables(work)) {
        return problem;
    }
    if (!save(work)) {
        return "could not save";
    }
    work.tables->release();
    if (!read_whole(work.saved, work.content) || work.content.empty()) {
        return "could not read what was saved";
    }
    work.temporary = work.saved + ".~floor";
    return nullptr;
}

void free_fetched(Work &work) {
    std::free(work.text);
    work.text = nullptr;
}

void release_peer(Work &) {
    peer_release();
}

// ---------------------------------------------------------------------------
// The library's timed calls.

bool load(Work &work) {
    return conf_load(work.path.c_str(), work.tables->table.data(), layout_of(work.kind)) ==
           expected_load_result(work.kind, work.sections);
}

bool load_as_text(Work &work) {
    return conf_load(work.path.c_str(), work.tables->table.data(), CONF_PLAIN) == 0;
}

bool load_buffer(Work &work) {
    return conf_load_buffer(work.content.data(), work.content.size(), work.path.c_str(),
                            work.tables->table.data(),
                            layout_of(work.kind)) == expected_load_result(work.kind, work.sections);
}

// The key that only the file's last line or section gives.
bool fetch_last(Work &work) {
    const char *path = work.path.c_str();
    if (const char *const *keys = section_keys(work.kind)) {
        return conf_fetch(path, keys[4], &work.text, PARAM_STRING, CONF_SECTIONED, work.sections,
                          nullptr) == 0;
    }
    if (work.kind == "long_line") {
        return conf_fetch(path, "blob", &work.text, PARAM_STRING, CONF_PLAIN, 0, nullptr) == 0;
    }
    return conf_fetch(path, "checksum", &work.number, PARAM_UINT, CONF_PLAIN, 0, nullptr) == 0 &&
           work.number == 7;
}

// A key of the first of the sections.
bool fetch_first(Work &work) {
    return conf_fetch(work.path.c_str(), section_keys(work.kind)[0], &work.text, PARAM_STRING,
                      CONF_SECTIONED, 1, nullptr) == 0;
}

bool save(Work &work) {
    return conf_save(work.saved.c_str(), work.tables->table.data(), layout_of(work.kind),
                     section_count) == 0;
}

// ---------------------------------------------------------------------------
// The peers' timed calls.

bool inih_keeping(Work &work) {
    return inih_store(work.path, work.kind);
}

bool inih_parse_only(Work &work) {
    return inih_parse(work.path);
}

bool iniparser_load(Work &work) {
    return iniparser_parse(work.path);
}

bool keyfile_load(Work &work) {
    return keyfile_parse(work.path);
}

bool libconfig_load(Work &work) {
    return libconfig_parse(work.path);
}

// ---------------------------------------------------------------------------
// The table, and the kinds of data set that its tools read: a fetch from
// the first section needs sections; the copies model files of texts; the
// typed load is held against the same load as text on the plain lines; the
// file of texts is timed against inih alone among the peers, and iniparser
// has no lists. A data set may name fewer of them (DataSet::tools).

const char *const every_kind = "";
const char *const sectioned = "sectioned,names";
const char *const texts = "sectioned,names,strings";
const char *const peers_own_forms = "sectioned,names,plain,long_line,blocks";
const char *const without_lists = "sectioned,names,plain,long_line";

const std::vector<Tool> tools = {
    {"fgets", "floor: `fgets` loop", every_kind, &DataSet::conf, no_set_up, fgets_floor,
     nothing_to_release, false},
    {"fgets_copies", "floor and a heap copy of every value and section name", texts, &DataSet::conf,
     no_set_up, fgets_copies, free_copies, false},
    {"read_copies",
     "read + copies: `read`, `memchr` and a heap copy of every value and section name", texts,
     &DataSet::conf, allocate_block, read_copies, free_copies, false},
    {"conf_load", "`conf_load`", every_kind, &DataSet::conf, typed_tables, load, release_tables,
     false},
    {"conf_load_buffer", "`conf_load_buffer` of the file in memory", every_kind, &DataSet::conf,
     file_in_memory, load_buffer, release_tables, false},
    {"conf_load_text", "`conf_load`, every value kept as text", "plain", &DataSet::conf,
     text_tables, load_as_text, release_tables, false},
    {"conf_fetch_last", "`conf_fetch`, last key", every_kind, &DataSet::conf, no_set_up, fetch_last,
     free_fetched, false},
    {"conf_fetch_first", "`conf_fetch`, first section's key", sectioned, &DataSet::conf, no_set_up,
     fetch_first, free_fetched, false},
    {"conf_save", "`conf_save` of the loaded table", every_kind, &DataSet::conf, loaded_tables,
     save, nothing_to_release, false},
    {"conf_save_nosync", "`conf_save`, without the time of its `fsync`", every_kind, &DataSet::conf,
     loaded_tables, save, nothing_to_release, true},
    {"write_rename",
     "floor of the save: its bytes with one `write()` to a temporary file, renamed over the file",
     every_kind, &DataSet::conf, saved_bytes, write_rename, nothing_to_release, false},
    {"inih", "inih, keeping the values", every_kind, &DataSet::ini, no_set_up, inih_keeping,
     release_peer, false},
    {"inih_parse", "inih, parse only", every_kind, &DataSet::ini, no_set_up, inih_parse_only,
     release_peer, false},
    {"iniparser", "iniparser", without_lists, &DataSet::ini, no_set_up, iniparser_load,
     release_peer, false},
    {"gkeyfile", "GKeyFile", peers_own_forms, &DataSet::keyfile, no_set_up, keyfile_load,
     release_peer, false},
    {"libconfig", "libconfig", peers_own_forms, &DataSet::libconfig, no_set_up, libconfig_load,
     release_peer, false},
};

} // namespace

const std::vector<Tool> &all_tools() {
    return tools;
}

const Tool *find_tool(const std::string &name) {
    for (const Tool &tool : tools) {
        if (name == tool.name) {
            return &tool;
        }
    }
    return nullptr;
}
