/*
 * Compares the names in the current directory with the manifest, then has the table store check
 * the tables that the game only reads. One directory listing serves both steps. The sharing test
 * comes first, then the manifest itself, then the names in it; the tables are opened only when no
 * name is missing. A failure ends in stop(), which does not return, so the caller goes on only
 * when nothing stopped the program.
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
#include "platform/table/d4.h"
#include "share/manifest.h"

namespace {

// A directory that cannot be opened gives an empty list, which check_game_directory() then reports
// as a missing manifest.
std::vector<std::string> present_files() {
  std::vector<std::string> names;
  if (DIR* d = opendir(".")) {
    while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Case does not count: a file stored as talk.dbf satisfies the name TALK.DBF.
bool present(const std::vector<std::string>& files, const std::string& name) {
  for (const std::string& f : files)
    if (strcasecmp(f.c_str(), name.c_str()) == 0) return true;
  return false;
}

std::string here() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "xybor: %s\n", message.c_str());
  od_log_write(message.c_str());
  std::exit(3);
}

[[noreturn]] void refuse(const std::string& what) {
  stop("the game directory " + here() + " is not complete: " + what +
       ". A build that did not finish, or files lost or copied in part: build it again with xybor-data build.");
}

// The tables the game only reads: what xybor-data built from the content.
// Nothing in the game mends them, so a damaged one is not played on.
const char* const kContentTables[] = {"talk", "zone", "mission", "droid", "store"};

void check_content_tables(const std::vector<std::string>& files) {
  CODE4 check;
  d4init(&check);
  for (const char* table : kContentTables) {
    const int rc = d4check_records(&check, table);
    // Only these two results stop the program here; with any other the loop goes on to the next
    // table.
    if (rc != e4data && rc != e4index) continue;
    // The text is copied before d4init_undo() closes down the store it comes from. That call is
    // made by hand before stop(), because std::exit() does not unwind this function.
    const std::string damage = e4text_last(&check);
    std::string upper;
    // This arithmetic suits only the letters a to z, so the names in kContentTables must keep to
    // them.
    for (const char* c = table; *c; ++c) upper += char(*c - 'a' + 'A');
    std::string copies = upper + ".DBF";
    for (const char* ext : {".CDX", ".FPT"})
      if (present(files, upper + ext)) copies += " and " + upper + ext;
    d4init_undo(&check);
    stop("the game directory " + here() + " holds a damaged table: " + damage + ". The game only reads it: copy " +
         copies + " from a fresh build (xybor-data build NEWDIR) over this one; xbase-check " + upper +
         ".DBF lists the damage.");
  }
  d4init_undo(&check);
}

}  // namespace

void check_game_directory() {
  const std::string sharing = d4sharing_fault(".");
  if (!sharing.empty())
    stop("the game directory " + here() + " cannot be shared by the nodes of several hosts: " + sharing + ".");
  const std::vector<std::string> files = present_files();
  if (!present(files, manifest::kName)) refuse(std::string(manifest::kName) + " (the list of its files) is missing");
  std::ifstream in(manifest::kName, std::ios::binary);
  std::vector<std::string> missing;
  for (const std::string& name : manifest::read_names(in))
    if (!present(files, name)) missing.push_back(name);
  if (missing.empty()) {
    check_content_tables(files);
    return;
  }
  std::string list;
  // With 10 files missing, eight are named and "and 2 more" follows.
  const size_t shown = missing.size() < 8 ? missing.size() : 8;
  for (size_t i = 0; i < shown; ++i) list += (i ? ", " : "") + missing[i];
  if (missing.size() > shown) list += " and " + std::to_string(missing.size() - shown) + " more";
  refuse(list + (missing.size() == 1 ? " is missing" : " are missing"));
}
