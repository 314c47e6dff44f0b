/*
 * Lists, finds and write-protects the files of one folder. A recursive wildcard matcher and a
 * whole-name comparison share one case-blind letter test; the first filters a folder listing, the
 * second picks a single file. Folder walks take errors as codes, so a folder that cannot be opened
 * looks like one without matches.
 */
#include "install/folder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace installer {

namespace fs = std::filesystem;

namespace {

bool same_letter(char a, char b) {
  // toupper() is undefined for a negative char, hence the casts.
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool matches_from(const std::string& name, size_t n, const std::string& pattern, size_t p) {
  for (; p < pattern.size(); ++p, ++n) {
    if (pattern[p] == '*') {
      // The star tries every length from nothing to the whole rest: "A.TXT" against "*.TXT" fails
      // at rest 0 and matches at rest 1.
      for (size_t rest = n; rest <= name.size(); ++rest)
        if (matches_from(name, rest, pattern, p + 1)) return true;
      return false;
    }
    if (n >= name.size() || !same_letter(name[n], pattern[p])) return false;
  }
  return n == name.size();
}

}  // namespace

bool name_matches(const std::string& name, const std::string& pattern) {
  return matches_from(name, 0, pattern, 0);
}

bool same_name(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal would otherwise read past a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_letter);
}

std::vector<std::string> find_files(const fs::path& dir, const std::string& pattern) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    // Its own error code keeps one file's failed type query from ending the walk.
    if (name.empty() || name[0] == '.' || !it->is_regular_file(type_ec)) continue;
    if (name_matches(name, pattern)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string find_named(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string found = it->path().filename().string();
    std::error_code type_ec;
    if (!found.empty() && found[0] != '.' && it->is_regular_file(type_ec) && same_name(found, name)) return found;
  }
  return "";
}

int attribute(const fs::path& path, int flag) {
  std::fputs(flag ? "Changing to read-write\n" : "Changing to read-only\n", stdout);
  constexpr fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  std::error_code ec;
  // Adding gives write permission to the owner alone, while removing takes it from owner, group
  // and others.
  if (flag)
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
  else
    fs::permissions(path, write, fs::perm_options::remove, ec);
  if (ec) {
    std::fflush(stdout);
    std::fprintf(stderr, "Unable to change attributes of file:\n%s\n", path.string().c_str());
    return 1;
  }
  return 0;
}

}  // namespace installer
