/*
 * Answers the two informational requests from the first argument alone and tells the caller
 * whether to go on. A match prints to standard output, sets the exit status and returns true, so
 * main leaves before any area is registered; any later arguments are ignored.
 */
#include "app/about.h"

#include <cstdio>
#include <cstring>

#include "xybor_version.h"

namespace {

const char kUsage[] =
    "usage: xybor DROPDIR [NODE [CONFIG]]  a caller plays; the drop file is read from\n"
    "                                      DROPDIR (or DROPDIR is the drop file)\n"
    "       xybor local [NAME [CONFIG]]    the sysop plays on the local screen (node 99)\n"
    "       xybor maint                    the daily maintenance run (exit code 0)\n"
    "       xybor sysop                    the sysop's agent editor on the local screen\n"
    "       xybor serve [GAMEDIR]          telnet, SSH and web callers without a BBS\n"
    "       xybor who                      the running server's calls\n"
    "       xybor kick N                   ends the call on node N (the agent is saved)\n"
    "       xybor say TEXT...              a line from the sysop to every caller\n"
    "       xybor chat N                   the split-screen chat with node N's caller\n"
    "       xybor --help | --version\n"
    "\n"
    "Runs in the game directory, which every node shares; its settings are in\n"
    "XYBOR.CFG there (or the CONFIG named). A call ends with errorlevel 10.\n"
    "The manual: man 6 xybor.\n";

}  // namespace

bool about_request(int argc, char** argv, int& status) {
  // With no argument there is no argv[1] to compare. Both false returns leave status unset, so a
  // caller may read it only after true.
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kUsage, stdout);
  } else if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("xybor %s\n", XYBOR_VERSION);
  } else {
    return false;
  }
  // Output to a file or pipe is buffered, so a failed write may show up only at this flush; the
  // exit status is then 1.
  status = std::fflush(stdout) == 0 ? 0 : 1;
  return true;
}
