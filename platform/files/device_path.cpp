/*
 * Maps paths as the handheld writes them to paths on the host. A device path is split into
 * components, which are joined to a root folder, so a path that climbs above that root is refused.
 * When nothing is found at the result, the first overlay registered for a folder above the file
 * supplies the path instead. The root and the overlay list live in function-local statics shared
 * by the functions here, so a change takes effect from the next mapping on. The wide-character
 * form converts its text to UTF-8 and then takes the same route.
 */
#include "device_path.h"

#include "utf8_text.h"

#include <sys/stat.h>

#include <algorithm>

#include <cstdlib>
#include <vector>

namespace {

// An unset variable and an empty one both give the current folder.
std::string initial_root() {
    const char *root = std::getenv("TROVANEL_DEVICE_ROOT");
    return root != nullptr && *root != '\0' ? root : ".";
}

// The environment is read on the first use and again in reset_device_root(), so a change to the
// variable between the two goes unnoticed.
std::string &root_folder() {
    static std::string root = initial_root();
    return root;
}

// A device path's components: '\\' and '/' separate them, empty and "."
// ones are skipped and ".." goes up one; false when it leaves the root.
bool split(const std::string &device_path, std::vector<std::string> &components) {
    size_t start = 0;
    while (start <= device_path.size()) {
        size_t end = device_path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = device_path.size();
        }
        const std::string component = device_path.substr(start, end - start);
        if (component == "..") {
            // The check follows the order of the components, not the total: "A\..\..\B" fails at
            // the second "..", while "\A\..\B" gives just "B".
            if (components.empty()) {
                return false;
            }
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    return true;
}

std::vector<std::string> components_of(const std::string &device_path) {
    std::vector<std::string> components;
    split(device_path, components);
    return components;
}

// A folder followed by the components from first on, joined with '/'.
std::string join(const std::string &folder, const std::vector<std::string> &components,
                 size_t first) {
    std::string path = folder;
    for (size_t i = first; i < components.size(); ++i) {
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += components[i];
    }
    return path;
}

// Device folders are matched as the handheld matches them: without regard
// to the case of ASCII letters.
bool same_component(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

struct Overlay {
    std::vector<std::string> folder; // the device folder's components
    std::string host_folder;
};

std::vector<Overlay> &overlays() {
    static std::vector<Overlay> list;
    return list;
}

} // namespace

std::string device_root() {
    return root_folder();
}

void set_device_root(const std::string &host_folder) {
    // An empty folder would make join() start the path with '/', at the host's own root.
    root_folder() = host_folder.empty() ? "." : host_folder;
}

void reset_device_root() {
    root_folder() = initial_root();
    overlays().clear();
}

bool map_device_path(const std::string &device_path, std::string &host_path) {
    std::vector<std::string> components;
    if (!split(device_path, components)) {
        return false;
    }
    std::string path = join(root_folder(), components, 0);
    // A file the device lacks comes from an overlay of its folder, if any.
    struct stat info;
    // lstat does not follow links, so a symbolic link with a missing target still counts as
    // present and hides the overlay.
    if (lstat(path.c_str(), &info) != 0) {
        for (const Overlay &overlay : overlays()) {
            // The strict comparison leaves at least one component below the overlay's folder and
            // keeps std::equal within the path. With "\Windows" laid over by "/o",
            // "\windows\x.txt" becomes "/o/x.txt".
            if (overlay.folder.size() < components.size() &&
                std::equal(overlay.folder.begin(), overlay.folder.end(), components.begin(),
                           same_component)) {
                path = join(overlay.host_folder, components, overlay.folder.size());
                break;
            }
        }
    }
    host_path = path;
    return true;
}

void set_device_overlay(const std::string &device_folder, const std::string &host_folder) {
    Overlay overlay;
    overlay.folder = components_of(device_folder);
    overlay.host_folder = host_folder;
    for (Overlay &existing : overlays()) {
        if (existing.folder == overlay.folder) {
            // Replacing in place keeps the entry's position, and map_device_path() takes the first
            // match.
            existing = overlay;
            return;
        }
    }
    overlays().push_back(overlay);
}

void clear_device_overlays() {
    overlays().clear();
}

bool map_device_path(const wchar_t *device_path, std::string &host_path) {
    if (device_path == nullptr) {
        return false;
    }
    std::string utf8;
    for (const wchar_t *p = device_path; *p != L'\0'; ++p) {
        const auto c = static_cast<char32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        utf8_text::encode(utf8, static_cast<std::uint32_t>(c));
    }
    return map_device_path(utf8, host_path);
}
