// conf_save over the file system's awkward cases: a target name of any
// length up to the longest a folder allows, a target that is a symbolic
// link (relative, absolute, a chain, into another folder), a link that
// leads to nothing, round in a circle or to a folder, files already there
// under the names the temporary file would take, and an allocation that
// fails. What must hold: a save that succeeds leaves every link as it was
// and the file they lead to (or the target itself) with the new content,
// which loads back; a save that fails reports once, naming the path, and
// leaves both folders exactly as they were; either way no other file is
// added or removed.
//
// Input, as digits: the layout (see Layout), the length of the final
// file's name (see name_lengths), how many temporary names are taken
// already (0 to 3), an allocation to fail (0: none), then the text saved.
#include "conf_fuzz_support.h"
#include "conf_internal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>

using namespace conf_internal;

namespace {

enum Layout {
    FILE_THERE,        // the target is a file
    FILE_MISSING,      // the target is created
    RELATIVE_LINK,     // links/app.ini -> ../store/NAME
    ABSOLUTE_LINK,     // links/app.ini -> /.../store/NAME
    CHAIN_OF_LINKS,    // links/app.ini -> first.ini -> ../store/NAME
    DANGLING_LINK,     // links/app.ini -> ../store/NAME, which is missing
    CIRCLE_OF_LINKS,   // links/app.ini -> first.ini -> app.ini
    LINK_TO_A_FOLDER,  // links/app.ini -> ../store/NAME, a folder
    LINK_INTO_NOWHERE, // links/app.ini -> ../missing/NAME
    LAYOUTS
};

const std::size_t name_lengths[] = {1, 8, 100, 200, 226, 230, 250, 255};

// Every entry of a folder: a file's content, a link's text, "<folder>".
std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> entries;
    std::string listing = fuzz_folder_listing(folder);
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::string name = listing.substr(start, end - start);
        std::string path = folder + "/" + name;
        struct stat status;
        lstat(path.c_str(), &status);
        if (S_ISLNK(status.st_mode)) {
            char text[4096];
            ssize_t got = readlink(path.c_str(), text, sizeof text);
            entries[name] = "link to " + std::string(text, got > 0 ? static_cast<size_t>(got) : 0);
        } else if (S_ISDIR(status.st_mode)) {
            entries[name] = "<folder>";
        } else {
            entries[name] = "file " + fuzz_read_file(path);
        }
    }
    return entries;
}

std::string show(const std::map<std::string, std::string> &entries) {
    std::string text;
    for (const auto &entry : entries) {
        text += entry.first.substr(0, 40) + (entry.first.size() > 40 ? "..." : "") + ": " +
                entry.second + "\n";
    }
    return text;
}

void empty(const std::string &folder) {
    std::string listing = fuzz_folder_listing(folder);
    for (size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
         start = end + 1) {
        std::remove((folder + "/" + listing.substr(start, end - start)).c_str());
    }
}

void make_link(const std::string &text, const std::string &at) {
    FUZZ_CHECK(symlink(text.c_str(), at.c_str()) == 0, at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzInput input{data, size};
    const auto layout = static_cast<Layout>(input.pick(LAYOUTS));
    const std::string name(name_lengths[input.pick(8)], 'n');
    const unsigned taken = input.pick(4);
    const unsigned fail_at = input.pick(10);
    std::string value;
    for (char c : input.rest()) {
        if (c != '\0' && c != '\n' && c != '\r' && c != '"') {
            value += c;
        }
    }

    static const std::string root = fuzz_scratch_folder();
    static const std::string links = root + "/links";
    static const std::string store = root + "/store";
    mkdir(links.c_str(), 0755);
    mkdir(store.c_str(), 0755);
    empty(links);
    empty(store);

    const std::string final_path = store + "/" + name;
    std::string target = root + "/links/app.ini";
    switch (layout) {
    case FILE_THERE:
        target = final_path;
        fuzz_write_file("store/" + name, "text = old\n", 11);
        break;
    case FILE_MISSING:
        target = final_path;
        break;
    case RELATIVE_LINK:
    case DANGLING_LINK:
    case LINK_TO_A_FOLDER:
        make_link("../store/" + name, target);
        if (layout == RELATIVE_LINK) {
            fuzz_write_file("store/" + name, "text = old\n", 11);
        } else if (layout == LINK_TO_A_FOLDER) {
            mkdir(final_path.c_str(), 0755);
        }
        break;
    case ABSOLUTE_LINK:
        make_link(final_path, target);
        fuzz_write_file("store/" + name, "text = old\n", 11);
        break;
    case CHAIN_OF_LINKS:
        make_link("../store/" + name, links + "/first.ini");
        make_link("first.ini", target);
        fuzz_write_file("store/" + name, "text = old\n", 11);
        break;
    case CIRCLE_OF_LINKS:
        make_link("app.ini", links + "/first.ini");
        make_link("first.ini", target);
        break;
    case LINK_INTO_NOWHERE:
    case LAYOUTS:
        make_link("../missing/" + name, target);
        break;
    }
    // Files already under the names the temporary file would take first.
    for (unsigned i = 0; i < taken; ++i) {
        std::string suffix =
            ".~" + std::to_string(static_cast<long>(getpid())) + "." + std::to_string(i);
        std::string taken_name = name.size() + suffix.size() <= 255 ? name + suffix : suffix;
        fuzz_write_file("store/" + taken_name, "someone else's\n", 15);
    }
    const auto links_before = snapshot(links);
    const auto store_before = snapshot(store);

    char *text = strdup(value.c_str());
    const ConfParam table[] = {{"text", PARAM_STRING, &text}, {nullptr, PARAM_END, nullptr}};
    conf_start_recording();
    if (fail_at > 0) {
        conf_test_fail_allocation(fail_at - 1);
    }
    const int result = conf_save(target.c_str(), table, CONF_PLAIN, 0);
    conf_test_fail_allocation(-1);
    free(text);

    const auto links_after = snapshot(links);
    const auto store_after = snapshot(store);
    const bool must_fail = layout >= DANGLING_LINK;
    FUZZ_CHECK(result == 0 || result == -1, "result");
    FUZZ_CHECK(!(must_fail && result == 0), "a save through a link to nothing succeeded\n" +
                                                show(links_after) + show(store_after));
    FUZZ_CHECK(links_after == links_before,
               "the links changed\n" + show(links_before) + "->\n" + show(links_after));
    if (result == 0) {
        FUZZ_CHECK(conf_reports().empty(), describe(conf_reports()));
        // The file the target leads to has the new content; nothing else
        // in its folder changed.
        auto expected = store_before;
        expected.erase(name);
        auto saved = store_after;
        FUZZ_CHECK(saved.count(name) == 1 && saved[name].compare(0, 5, "file ") == 0,
                   "no file after a save\n" + show(store_after));
        saved.erase(name);
        FUZZ_CHECK(saved == expected, "the folder after a save\n" + show(store_after) +
                                          "instead of\n" + show(store_before));
        char *loaded = nullptr;
        const ConfParam back[] = {{"text", PARAM_STRING, &loaded}, {nullptr, PARAM_END, nullptr}};
        FUZZ_CHECK(conf_load(target.c_str(), back, CONF_PLAIN) == 0 && loaded != nullptr &&
                       value == loaded,
                   "the saved text does not load back\n" + show(store_after));
        free(loaded);
    } else {
        FUZZ_CHECK(must_fail || fail_at > 0, "a save failed\n" + describe(conf_reports()));
        FUZZ_CHECK(conf_reports().size() == 1, describe(conf_reports()));
        const ConfReport &report = conf_reports()[0];
        FUZZ_CHECK(report.code == CONF_CREATE_FAILED || report.code == CONF_NO_MEMORY,
                   describe(conf_reports()));
        FUZZ_CHECK(report.file == target, describe(conf_reports()));
        FUZZ_CHECK(store_after == store_before, "a failed save changed the folder\n" +
                                                    show(store_before) + "->\n" +
                                                    show(store_after));
    }
    empty(links);
    if (layout == LINK_TO_A_FOLDER) {
        rmdir(final_path.c_str());
    }
    empty(store);
    return 0;
}
