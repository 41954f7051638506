// The peer configuration libraries, each reading a file its own way. Each
// function parses the whole file once and releases what it built, and
// returns false when the library refused the file.
#pragma once

#include <string>

// inih with a handler that keeps every value as the library's own loader
// does: a copy per section and key (the sectioned kinds), or converted to
// the key's type (kind "plain", "long_line", "blocks", "strings").
bool inih_store(const std::string &path, const std::string &kind);
// inih with a handler that does nothing: the parse alone.
bool inih_parse(const std::string &path);
bool iniparser_parse(const std::string &path);
bool keyfile_parse(const std::string &path);
bool libconfig_parse(const std::string &path);

// The time a parse took and what it built are measured around these by
// the caller; the release of what was built is not part of the time, so
// each function hands its result to a release step that the caller calls
// after stopping the clock.
void peer_release();
