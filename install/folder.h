// The game directory's files as the installer sees them: ordinary files only
// (no folders, no hidden names), names matched without regard to case, and
// write protection as the file's write mode bits.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace installer {

// Whether `name` matches `pattern` without regard to case; `*` in the
// pattern stands for any run of characters ("*.TXT").
bool name_matches(const std::string& name, const std::string& pattern);

// Whether two names are the same without regard to case.
bool same_name(const std::string& a, const std::string& b);

// The names of the ordinary, not hidden files of `dir` that match
// `pattern`, sorted.
std::vector<std::string> find_files(const std::filesystem::path& dir, const std::string& pattern);

// The ordinary, not hidden file of `dir` named `name` without regard to
// case; "" when there is none.
std::string find_named(const std::filesystem::path& dir, const std::string& name);

// Makes the file writable (flag non-zero) or read-only (flag 0), saying so
// on standard output. A failure is written to standard error with the path;
// returns 1 then, else 0.
int attribute(const std::filesystem::path& path, int flag);

}  // namespace installer
