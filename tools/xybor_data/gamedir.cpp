#include "tools/xybor_data/gamedir.h"

#include <fcntl.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "platform/table/d4.h"
#include "share/manifest.h"
#include "tools/xybor_data/config_file.h"
#include "tools/xybor_data/writer.h"

namespace xybor::content {
namespace fs = std::filesystem;

namespace {

// Compares without case, since the file system may keep PLAYERS.DBF and players.dbf apart.
bool holds(const fs::path& dir, const char* name) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (strcasecmp(e.path().filename().c_str(), name) == 0) return true;
  return false;
}

// A folder a build may replace: empty, or one that holds tables or the list.
bool is_game_directory(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_empty(dir, ec)) return true;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = upper(e.path().filename().string());
    if (name == manifest::kName || (name.size() > 4 && name.compare(name.size() - 4, 4, ".DBF") == 0)) return true;
  }
  return false;
}

// Directory iteration has no fixed order; sorting gives the list and the moves a stable one.
std::vector<std::string> file_names(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool write_manifest(const fs::path& dir, const std::vector<std::string>& names) {
  std::ofstream out(dir / manifest::kName, std::ios::binary | std::ios::trunc);
  const bool written = manifest::write_names(out, names);
  out.close();
  return written && static_cast<bool>(out);
}

// Files a root build makes belong to the game directory's owner, or the
// BBS's user could not open them.
void give_to_owner(const fs::path& path, const struct stat& owner) {
  if (geteuid() != 0) return;
  std::error_code ec;
  if (lchown(path.c_str(), owner.st_uid, owner.st_gid) != 0) return;
  // Looks at the path itself, not through a link: a linked folder is not entered, and lchown
  // changes the link alone.
  if (fs::is_directory(fs::symlink_status(path, ec)))
    for (const auto& e : fs::recursive_directory_iterator(path, ec))
      if (lchown(e.path().c_str(), owner.st_uid, owner.st_gid) != 0) return;
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Makes the directories of `dir` that are missing, each with `mode` (which
// holds nothing the umask takes away).
bool make_directories(const fs::path& dir, mode_t mode, std::error_code& ec) {
  if (fs::is_directory(dir, ec)) return true;
  if (dir.has_parent_path() && dir.parent_path() != dir && !make_directories(dir.parent_path(), mode, ec)) return false;
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  ec.clear();
  return true;
}

// Gives every file the build made in `dir` the files' mode.
bool set_file_modes(const fs::path& dir, mode_t mode, Diags& diags) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::chmod(e.path().c_str(), mode) != 0) {
      diags.add(e.path().string(), 0, 0, std::string("cannot be given its mode: ") + std::strerror(errno));
      return false;
    }
  }
  return true;
}

// Returns false so that callers can return its result directly. Without a staging path nothing is
// removed.
bool fail(Diags& diags, const fs::path& where, const std::string& what, const fs::path& staging = {}) {
  diags.add(where.string(), 0, 0, what);
  std::error_code ec;
  if (!staging.empty()) fs::remove_all(staging, ec);
  return false;
}

}  // namespace

long count_agents(const std::string& dir, std::string& error) {
  // No player table means no agents, which is distinct from -1, a table that cannot be read.
  if (!holds(dir, "PLAYERS.DBF")) return 0;
  CODE4 code;
  if (d4init(&code) < 0) {
    error = "the table store cannot start";
    return -1;
  }
  code.read_only = 1;
  code.access_mode = OPEN4DENY_NONE;
  code.lock_attempts = 1;
  e4set(&code, 0);
  const std::string path = dir + "/players";
  DATA4* players = d4open(&code, path.c_str());
  if (!players) {
    error = e4text_last(&code);
    d4init_undo(&code);
    return -1;
  }
  d4tag_select(players, nullptr);
  long live = 0;
  // Records marked deleted stay in the file until it is packed, so they are left out of the count
  // here.
  for (d4top(players); !d4eof(players); d4skip(players, 1))
    if (!d4deleted(players)) ++live;
  d4close(players);
  d4init_undo(&code);
  return live;
}

bool build_game_directory(const Content& content, const std::string& dir, bool replace, Diags& diags) {
  std::error_code ec;
  fs::path target = fs::absolute(dir, ec).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();
  const bool exists = fs::exists(target, ec);
  if (exists) {
    target = fs::canonical(target, ec);  // a link's own folder is the one replaced
    if (!fs::is_directory(target)) return fail(diags, target, "is not a directory");
    if (!is_game_directory(target))
      return fail(diags, target,
                  "is not a game directory (no " + std::string(manifest::kName) +
                      ", no tables) and is not empty; build into a new or empty directory");
    std::string error;
    long agents = count_agents(target.string(), error);
    if (agents < 0 && !replace)
      return fail(diags, target / "PLAYERS.DBF",
                  "cannot be read (" + error + "), so it may hold agents; --replace builds the directory anew "
                  "without them");
    if (agents > 0 && !replace)
      return fail(diags, target / "PLAYERS.DBF",
                  "holds " + std::to_string(agents) + (agents == 1 ? " agent" : " agents") +
                      "; a build would replace them. --replace builds the directory anew without them");
  }
  const fs::path parent = target.parent_path();
  // A new game directory is 0755 and its files 0644, or less where the
  // sysop's umask takes more away (never more, whatever the umask). One that
  // exists keeps its mode; the files of the build take it without execute
  // bits and without others' write, as the table store gives them.
  const mode_t new_dir_mode = 0755 & ~current_umask();
  if (!make_directories(parent, new_dir_mode, ec)) return fail(diags, parent, "cannot be made: " + ec.message());
  struct stat target_st {}, parent_st {};
  const bool have_target = exists && stat(target.c_str(), &target_st) == 0;
  const mode_t dir_mode = have_target ? (target_st.st_mode & 07777) : new_dir_mode;
  // A game directory that is a mount point (a network share) cannot be
  // renamed: the build then goes into a folder inside it and its files are
  // moved in one by one, the list last.
  const bool in_place = have_target && stat(parent.c_str(), &parent_st) == 0 && parent_st.st_dev != target_st.st_dev;
  const std::string tag = ".xybor-build-" + std::to_string(getpid());
  const fs::path staging = in_place ? target / tag : parent / ("." + target.filename().string() + tag.substr(6));
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec))
    return fail(diags, staging, "the build folder cannot be made: " + ec.message());
  // The build writes with the directory's own mode (and the owner's right
  // to write), so the tables the store makes follow it.
  struct stat made {};
  ::stat(staging.c_str(), &made);
  const mode_t inherited = made.st_mode & S_ISGID;  // a parent's group passed on
  ::chmod(staging.c_str(), ((dir_mode | S_IRWXU) & 0777) | inherited);
  if (!write_game_directory(content, staging.string(), diags)) return fail(diags, staging, "the build stopped", staging);
  const std::vector<std::string> built = file_names(staging);
  if (!write_manifest(staging, built)) return fail(diags, staging / manifest::kName, "cannot be written", staging);
  // The commented settings file, off the list, for a directory that has none.
  const bool new_config = !exists || !holds(target, kConfigFileName);
  if (new_config) {
    std::string error;
    if (!write_config_file(staging.string(), error)) return fail(diags, staging / kConfigFileName, error, staging);
  }
  if (!set_file_modes(staging, dir_mode & 0664, diags)) return fail(diags, staging, "the build stopped", staging);

  if (!have_target) {
    if (::chmod(staging.c_str(), dir_mode | inherited) != 0)
      return fail(diags, staging, std::string("cannot be given its mode: ") + std::strerror(errno), staging);
  }

  if (!have_target) {
    if (rename(staging.c_str(), target.c_str()) != 0)
      return fail(diags, target, std::string("cannot be made: ") + std::strerror(errno), staging);
    return true;
  }

  std::set<std::string> built_upper;
  for (const std::string& n : built) built_upper.insert(upper(n));
  built_upper.insert(manifest::kName);

  if (in_place) {
    fs::remove(target / manifest::kName, ec);  // incomplete from here on
    for (const std::string& n : built) {
      for (const std::string& old : file_names(target))  // a name of another case would shadow the new file
        if (old != n && strcasecmp(old.c_str(), n.c_str()) == 0) fs::remove(target / old, ec);
      give_to_owner(staging / n, target_st);
      if (rename((staging / n).c_str(), (target / n).c_str()) != 0)
        return fail(diags, target / n, std::string("cannot be put in place: ") + std::strerror(errno), staging);
    }
    if (new_config) {
      give_to_owner(staging / kConfigFileName, target_st);
      if (rename((staging / kConfigFileName).c_str(), (target / kConfigFileName).c_str()) != 0)
        return fail(diags, target / kConfigFileName, std::string("cannot be put in place: ") + std::strerror(errno),
                    staging);
    }
    give_to_owner(staging / manifest::kName, target_st);
    if (rename((staging / manifest::kName).c_str(), (target / manifest::kName).c_str()) != 0)
      return fail(diags, target / manifest::kName, std::string("cannot be put in place: ") + std::strerror(errno),
                  staging);
    fs::remove_all(staging, ec);
    return true;
  }

  // What the sysop keeps in the directory comes along.
  for (const std::string& n : file_names(target)) {
    if (built_upper.count(upper(n)) || n.rfind(".", 0) == 0) continue;
    fs::copy(target / n, staging / n, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) return fail(diags, target / n, "cannot be carried into the new build: " + ec.message(), staging);
  }
  fs::permissions(staging, fs::status(target).permissions(), ec);
  give_to_owner(staging, target_st);
  if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(staging, ec);  // the old directory, now under the build folder's name
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS)
    return fail(diags, target, std::string("cannot be swapped for the new build: ") + std::strerror(errno), staging);
  // A file system without an exchange: the old one aside, the new in place.
  const fs::path aside = parent / ("." + target.filename().string() + ".old-" + std::to_string(getpid()));
  if (rename(target.c_str(), aside.c_str()) != 0)
    return fail(diags, target, std::string("cannot be moved aside: ") + std::strerror(errno), staging);
  if (rename(staging.c_str(), target.c_str()) != 0) {
    int error = errno;
    if (rename(aside.c_str(), target.c_str()) != 0) {
      // The old one stays aside; say where.
      return fail(diags, target, std::string("cannot be made (") + std::strerror(error) +
                                     "); the old directory is " + aside.string());
    }
    return fail(diags, target, std::string("cannot be made: ") + std::strerror(error), staging);
  }
  fs::remove_all(aside, ec);
  return true;
}

}  // namespace xybor::content
