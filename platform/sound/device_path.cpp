/*
 * Turns device paths into host paths below a root folder that is shared by the whole process. The
 * root comes from the environment on first use and can be replaced or reset; each mapping reads it
 * afresh. Wide paths are converted to UTF-8 and then follow the same route as narrow ones.
 */
#include "device_path.h"

#include "utf8_text.h"

#include <cstdlib>
#include <vector>

namespace {

std::string initial_root() {
    const char *root = std::getenv("TROVANEL_DEVICE_ROOT");
    return root != nullptr && *root != '\0' ? root : ".";
}

std::string &root_folder() {
    static std::string root = initial_root();
    return root;
}

} // namespace

std::string device_root() {
    return root_folder();
}

void set_device_root(const std::string &host_folder) {
    root_folder() = host_folder.empty() ? "." : host_folder;
}

void reset_device_root() {
    root_folder() = initial_root();
}

bool map_device_path(const std::string &device_path, std::string &host_path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= device_path.size()) {
        size_t end = device_path.find_first_of("\\/", start);
        if (end == std::string::npos) {
            end = device_path.size();
        }
        const std::string component = device_path.substr(start, end - start);
        // "\a\..\b" ends as the single component b, while "\..\b" is refused because there is
        // nothing to go up from. On refusal host_path stays unchanged.
        if (component == "..") {
            if (components.empty()) {
                return false;
            }
            components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string path = root_folder();
    for (const std::string &component : components) {
        // A root such as "/" already ends in a slash and gets no second one.
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += component;
    }
    host_path = path;
    return true;
}

bool map_device_path(const wchar_t *device_path, std::string &host_path) {
    if (device_path == nullptr) {
        return false;
    }
    std::string utf8;
    for (const wchar_t *p = device_path; *p != L'\0'; ++p) {
        const auto c = static_cast<char32_t>(*p);
        // Surrogates and values beyond Unicode's range have no UTF-8 form.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        utf8_text::encode(utf8, static_cast<std::uint32_t>(c));
    }
    return map_device_path(utf8, host_path);
}
