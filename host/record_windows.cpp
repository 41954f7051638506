// The record of a run, shared by the command's thread (tones and pauses)
// and the window driver (dialogs and boxes).
#include "host_windows.h"

namespace {

// The lock is made with the record on first use and is not deleted, so it holds for any thread
// that still writes late in the run.
struct Record {
    CRITICAL_SECTION lock;
    FILE *log = nullptr;
    Record() { InitializeCriticalSection(&lock); }
};

Record &record() {
    static Record instance;
    return instance;
}

// Holds the record's lock for a scope; a copy would leave the lock twice, so copying is deleted.
class Locked {
  public:
    Locked() { EnterCriticalSection(&record().lock); }
    ~Locked() { LeaveCriticalSection(&record().lock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

} // namespace

// The record takes over the file: record_close closes it. With null, record_line writes nothing.
void record_open(FILE *log) {
    Locked locked;
    record().log = log;
}

void record_line(const std::string &line) {
    Locked locked;
    if (record().log != nullptr) {
        fprintf(record().log, "%s\n", line.c_str());
        // Flushed line by line, so the log is complete up to the last line even if the process
        // ends abruptly.
        fflush(record().log);
    }
}

void record_close() {
    Locked locked;
    if (record().log != nullptr) {
        fclose(record().log);
        record().log = nullptr;
    }
}

// The first call measures, the second converts. The size limit keeps the cast to int in range;
// longer text, like a failed conversion, gives "". As the length is passed, no terminator is
// counted: "é" is one unit and gives two bytes.
std::string utf8_of(const std::wstring &text) {
    if (text.empty() || text.size() > 0x3fffffff) {
        return "";
    }
    const int units = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), units, &out[0], bytes, nullptr, nullptr);
    }
    return out;
}

std::wstring wide_of(const std::string &utf8) {
    if (utf8.empty() || utf8.size() > 0x3fffffff) {
        return L"";
    }
    const int bytes = static_cast<int>(utf8.size());
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    std::wstring out(static_cast<size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, &out[0], units);
    }
    return out;
}

// Keeps a text on one line of the record and its end recognizable: quotes and backslashes inside
// are escaped, so a"b is written "a\"b".
std::string quoted(const std::wstring &text) {
    std::wstring escaped;
    for (wchar_t c : text) {
        switch (c) {
        case L'\n':
            escaped += L"\\n";
            break;
        case L'\r':
            escaped += L"\\r";
            break;
        case L'\t':
            escaped += L"\\t";
            break;
        case L'"':
            escaped += L"\\\"";
            break;
        case L'\\':
            escaped += L"\\\\";
            break;
        default:
            escaped += c;
        }
    }
    return "\"" + utf8_of(escaped) + "\"";
}
