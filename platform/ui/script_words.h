// The words of a script of a person's answers, shared by the stand-in's
// scripted front end and the Windows host, which read the same actions in
// the same words. Header only.
#ifndef TROVANEL_PLATFORM_UI_SCRIPT_WORDS_H
#define TROVANEL_PLATFORM_UI_SCRIPT_WORDS_H

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace script_words {

inline std::vector<std::string> words_of(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::strchr(" \t\r\v\f", text[i]) != nullptr) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && std::strchr(" \t\r\v\f", text[i]) == nullptr) {
            ++i;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

inline std::string lower(std::string word) {
    for (char &c : word) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return word;
}

// A decimal number within [low, high], all of the word.
inline bool number_of(const std::string &word, long long low, long long high, int &out) {
    if (word.empty() || word.size() > 20) {
        return false;
    }
    std::size_t start = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (start == word.size()) {
        return false;
    }
    for (std::size_t i = start; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
    }
    errno = 0;
    long long value = std::strtoll(word.c_str(), nullptr, 10);
    if (errno != 0 || value < low || value > high) {
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

} // namespace script_words

#endif
