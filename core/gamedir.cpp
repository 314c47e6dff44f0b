/*
 * Compares the files in the current directory with the names in the manifest and ends the process
 * when one is absent. check_game_directory lists the directory once, looks for the manifest, then
 * for each name read from it. What is missing goes to refuse, which does not return.
 */
#include "core/gamedir.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/door/od.h"
#include "share/manifest.h"

namespace {

std::vector<std::string> present_files() {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, so the check then reports the manifest
  // as missing.
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

bool present(const std::vector<std::string>& files, const std::string& name) {
  // Letter case is ignored: help.txt on disk satisfies HELP.TXT in the list.
  for (const std::string& f : files)
    if (strcasecmp(f.c_str(), name.c_str()) == 0) return true;
  return false;
}

[[noreturn]] void refuse(const std::string& what) {
  char cwd[4096];
  std::string where = getcwd(cwd, sizeof cwd) ? cwd : ".";
  std::string message = "the game directory " + where + " is not complete: " + what +
                        ". A build that did not finish, or files lost or copied in part: build it again with "
                        "xybor-data build.";
  std::fprintf(stderr, "xybor: %s\n", message.c_str());
  od_log_write(message.c_str());
  std::exit(3);
}

}  // namespace

void check_game_directory() {
  const std::vector<std::string> files = present_files();
  if (!present(files, manifest::kName)) refuse(std::string(manifest::kName) + " (the list of its files) is missing");
  std::ifstream in(manifest::kName, std::ios::binary);
  std::vector<std::string> missing;
  for (const std::string& name : manifest::read_names(in))
    if (!present(files, name)) missing.push_back(name);
  if (missing.empty()) return;
  std::string list;
  // With 11 files missing, the message names 8 and ends with "and 3 more are missing".
  const size_t shown = missing.size() < 8 ? missing.size() : 8;
  for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + missing[i];
  if (missing.size() > shown) list += " and " + std::to_string(missing.size() - shown) + " more";
  refuse(list + (missing.size() == 1 ? " is missing" : " are missing"));
}
