// Unpacking a release archive with its outside archiver, run through
// /bin/sh. The archive and the folder are single-quoted in the command, so
// no character of their names (a space, a quote, a semicolon) is read by
// the shell as anything but part of the name.
#pragma once

#include <string>

namespace installer {

// The three archive forms, in the order they are looked for.
struct ArchiveForm {
  const char* name;     // "GAME.ZIP"
  const char* program;  // the archiver the command runs
};
inline constexpr ArchiveForm kArchiveForms[] = {
    {"GAME.ZIP", "unzip"}, {"GAME.ARJ", "arj"}, {"GAME.RAR", "rar"}};

// `text` as one word of /bin/sh: in single quotes, each quote in it closed,
// escaped and reopened.
std::string shell_quoted(const std::string& text);

// The command that extracts every file of `archive` (of the given form),
// without its folders, into `folder`, asking nothing.
std::string unpack_command(const ArchiveForm& form, const std::string& archive, const std::string& folder);

// Runs the command through /bin/sh with standard input from /dev/null;
// returns the shell's exit status (non-zero when it did not run or failed).
int run_command(const std::string& command);

}  // namespace installer
