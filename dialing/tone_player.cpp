// Playing one symbol of a dial string as a DTMF tone or a pause.
#include "command_settings.h"
#include "dialing.h"
#include "win32.h"

#include <cstring>

namespace {

// The platform's path limit in UTF-16 units, terminator included; the 8-bit
// path buffer has as many bytes.
constexpr size_t path_size = 260;
constexpr DWORD pause_ms = 1000;

// The file name, without ".wav", of the tone of symbol; null for a symbol
// that has no tone.
const char *tone_name(char symbol) {
    static const char *const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (symbol >= '0' && symbol <= '9') {
        return digits[symbol - '0'];
    }
    if (symbol == '*') {
        return "star";
    }
    if (symbol == '#') {
        return "hash";
    }
    return nullptr;
}

// The longest tone name, "star" or "hash", and the extension.
constexpr size_t longest_name = 4;
constexpr char extension[] = ".wav";
// The longest folder with which every tone's path fits the buffers.
constexpr size_t longest_folder = path_size - longest_name - (sizeof extension - 1) - 1;

// Writes folder, name and ".wav" into path. false, with path untouched, for
// a folder too long for the longest tone's path, so that such a folder fails
// every tone alike; one not terminated within its buffer is too long.
bool build_tone_path(const char (&folder)[COMMAND_SETTINGS_PATH_SIZE], const char *name,
                     char (&path)[path_size]) {
    const void *end = std::memchr(folder, '\0', sizeof folder);
    if (end == nullptr) {
        return false;
    }
    const size_t folder_length = static_cast<size_t>(static_cast<const char *>(end) - folder);
    if (folder_length > longest_folder) {
        return false;
    }
    const size_t name_length = std::strlen(name);
    std::memcpy(path, folder, folder_length);
    std::memcpy(path + folder_length, name, name_length);
    std::memcpy(path + folder_length + name_length, extension, sizeof extension);
    return true;
}

} // namespace

extern "C" int play_dtmf_symbol(int symbol) {
    const char c = static_cast<char>(static_cast<signed char>(symbol & 0xFF));
    if (c == ',') {
        Sleep(pause_ms);
        return 0;
    }
    const char *name = tone_name(c);
    if (name == nullptr) {
        return -1;
    }

    char path[path_size];
    if (!build_tone_path(command_settings.sound_folder, name, path)) {
        return -2;
    }
    WCHAR wide_path[path_size];
    const int length = static_cast<int>(std::strlen(path));
    if (MultiByteToWideChar(CP_ACP, 0, path, length + 1, wide_path, static_cast<int>(path_size)) ==
        0) {
        return -2;
    }
    if (!PlaySoundW(wide_path, nullptr, SND_FILENAME | SND_NODEFAULT)) {
        return -2;
    }
    if (command_settings.tone_delay != 0) {
        Sleep(command_settings.tone_delay);
    }
    return 0;
}
