#include "install/upgrade.h"

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "install/folder.h"
#include "install/unpack.h"
#include "share/manifest.h"

namespace installer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = "xybor";       // the game program
constexpr const char* kNewProgram = "ixybor";   // the new program as the archive holds it

// The tables that carry the game's state, with the heading each is told under.
struct KeptTable {
  const char* name;
  const char* heading;
};
constexpr KeptTable kKept[] = {
    {"MAINT", " MAINT files...\n"},
    {"PLAYERS", " PLAYERS.CDX files...\n PLAYERS.DBF files...\n"},
    {"MESSAGE", " MESSAGE files...\n"},
    {"DESTROYS", " DESTROYS.CDX files...\n DESTROYS.DBF files...\n"},
};
constexpr const char* kTableFiles[] = {".DBF", ".CDX", ".FPT"};

void say(const char* text) { std::fputs(text, stdout); }

void fail(const std::string& what) {
  std::fflush(stdout);
  std::fprintf(stderr, "xybor-install: %s; the game directory is unchanged.\n", what.c_str());
}

std::string reason(const std::error_code& ec) { return ec.message(); }

// One key at the console, where there is one.
void wait_for_key() {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO)) return;
  termios saved{};
  const bool raw = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios one = saved;
    one.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    one.c_cc[VMIN] = 1;
    one.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &one);
  }
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

// A folder of its own inside the game directory, removed with what it
// holds unless kept.
class Folder {
 public:
  Folder(const fs::path& dir, const char* stem) {
    std::string pattern = (dir / (std::string(stem) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
    else
      error_ = std::error_code(errno, std::generic_category());
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool made() const { return !path_.empty(); }
  // Leaves the folder and what it holds in place.
  void keep() { path_.clear(); }
  const std::error_code& error() const { return error_; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  std::error_code error_;
};

// Unpacks the archive into the staging folder; false (told) when the
// archiver fails.
bool unpack(const ArchiveForm& form, const fs::path& archive, const fs::path& staging) {
  const int status = run_command(unpack_command(form, archive.string(), staging.string()));
  if (status == 0) return true;
  if (std::string(form.program) == "unzip") {
    say(" FAILURE! Unable to unzip the game.zip file! boo hoo!\n\r");
    say(" MUST BE SOME silly NETWORK eating up your memory!!\n\r");
    say(" PLEASE manually unzip GAME.ZIP and try again.\n\r");
  }
  fail(std::string(form.program) + " could not unpack " + archive.string() + " (exit status " +
       std::to_string(status) + ")");
  if (std::string(form.program) == "unzip") {
    say("Any key to continue.\n\r\n\r");
    wait_for_key();
  }
  return false;
}

// Whether the unpacked release is whole: the new program, the list and
// every file the list names. Tells the first file it lacks.
bool release_is_whole(const fs::path& staging, const fs::path& archive) {
  const auto lacks = [&](const std::string& name) {
    fail(archive.string() + " lacks " + name);
    return false;
  };
  if (find_named(staging, kNewProgram).empty()) return lacks(kNewProgram);
  const std::string list = find_named(staging, manifest::kName);
  if (list.empty()) return lacks(manifest::kName);
  std::ifstream in(staging / list);
  for (const std::string& name : manifest::read_names(in))
    if (find_named(staging, name).empty()) return lacks(name);
  return true;
}

// A rename done, so that it can be undone.
struct Move {
  fs::path from, to;
};

class Moves {
 public:
  bool move(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
      fail("cannot move " + from.string() + " to " + to.string() + ": " + reason(ec));
      return false;
    }
    done_.push_back({from, to});
    return true;
  }
  // Puts every moved file back where it was, the last first; false (each
  // told) when one cannot go back.
  bool undo() {
    bool all = true;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      std::error_code ec;
      fs::rename(it->to, it->from, ec);
      if (ec) {
        all = false;
        std::fprintf(stderr, "xybor-install: cannot move %s back to %s: %s\n", it->to.string().c_str(),
                     it->from.string().c_str(), reason(ec).c_str());
      }
    }
    done_.clear();
    return all;
  }

 private:
  std::vector<Move> done_;
};

// The release's files that go into the game directory, under the names they
// take there: the release's fresh copies of the kept tables are dropped
// where the game directory holds its own.
std::vector<std::pair<std::string, std::string>> incoming(const fs::path& dir, const fs::path& staging) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& name : find_files(staging, "*")) {
    bool kept = false;
    for (const KeptTable& table : kKept)
      for (const char* ext : kTableFiles)
        if (name_matches(name, std::string(table.name) + ext) &&
            !find_named(dir, std::string(table.name) + ".DBF").empty())
          kept = true;
    if (kept) continue;
    files.emplace_back(name, name_matches(name, kNewProgram) ? std::string(kProgram) : name);
  }
  return files;
}

// What keeps the game directory busy: the calls in play and the tables other
// programs hold open. A playing node keeps its tables open for the whole
// call, and tables replaced below it would part it from the nodes started
// after the upgrade, so the upgrade waits until nothing is in use.
//
// A call holds its node's byte of NODES.LCK (byte N for node N) with a
// write lock for as long as it runs. The game's table store holds a lock on
// byte 0x7FFFFFFF of every DBF it has open; Harbour and the other xBase
// programs on Linux hold a BSD flock on it.
constexpr const char* kNodeLocks = "NODES.LCK";
constexpr off_t kOpenByte = 0x7FFFFFFF;

struct NodeInPlay {
  long node;
  pid_t process;
};

// Every node whose byte another process holds.
std::vector<NodeInPlay> nodes_in_play(const fs::path& dir) {
  std::vector<NodeInPlay> nodes;
  const std::string name = find_named(dir, kNodeLocks);
  if (name.empty()) return nodes;
  const int fd = open((dir / name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nodes;
  off_t from = 0;
  for (;;) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = from;
    fl.l_len = 0;
    if (fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) break;
    nodes.push_back({static_cast<long>(fl.l_start), fl.l_pid});
    if (fl.l_len <= 0) break;
    from = fl.l_start + fl.l_len;
  }
  close(fd);
  return nodes;
}

// The process that holds the table open, 0 when none does, -1 when a program
// holds it that does not say which process it is (a flock).
pid_t table_holder(const fs::path& table) {
  const int fd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  pid_t holder = 0;
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kOpenByte;
  fl.l_len = 1;
  if (fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK) holder = fl.l_pid > 0 ? fl.l_pid : -1;
  if (holder == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) holder = -1;
  close(fd);  // drops the flock, when it was taken
  return holder;
}

// Keeps calls from starting while the upgrade runs: a write lock over the
// whole of NODES.LCK, so that a door finds its node taken and a host finds
// no free node. A lock file made for it goes again at the end. Where the
// file cannot be opened for writing there is no guard (and the upgrade
// cannot write the directory either).
class CallGuard {
 public:
  explicit CallGuard(const fs::path& dir) {
    const std::string name = find_named(dir, kNodeLocks);
    made_ = name.empty();
    path_ = dir / (made_ ? std::string(kNodeLocks) : name);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC | (made_ ? O_CREAT | O_EXCL : 0), 0644);
    if (fd_ < 0) {
      made_ = false;
      return;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    refused_ = fcntl(fd_, F_SETLK, &fl) != 0;
  }
  ~CallGuard() {
    if (fd_ < 0) return;
    if (made_) unlink(path_.c_str());
    close(fd_);
  }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

  // A call holds a node's byte: the lock was refused.
  bool refused() const { return refused_; }

 private:
  fs::path path_;
  int fd_ = -1;
  bool made_ = false;
  bool refused_ = false;
};

// Tells the calls in play, naming the nodes; false when there were any.
bool no_call_in_play(const fs::path& dir) {
  const std::vector<NodeInPlay> nodes = nodes_in_play(dir);
  if (!nodes.empty()) {
    std::string which;
    for (const NodeInPlay& n : nodes) which += (which.empty() ? "" : ", ") + std::to_string(n.node);
    fail(std::string(nodes.size() == 1 ? "node " : "nodes ") + which + (nodes.size() == 1 ? " is" : " are") +
         " in play (process " + std::to_string(nodes[0].process) + " holds node " + std::to_string(nodes[0].node) +
         " in " + (dir / kNodeLocks).string() + "); upgrade once every call has ended");
    return false;
  }
  return true;
}

// True when no table is open elsewhere; otherwise tells the first one open.
bool no_table_open(const fs::path& dir) {
  for (const std::string& name : find_files(dir, "*.DBF")) {
    const pid_t holder = table_holder(dir / name);
    if (holder == 0) continue;
    fail((dir / name).string() + " is open in another program" +
         (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
         ": local play, a sysop's tool or another xBase program; upgrade once it has ended");
    return false;
  }
  return true;
}

}  // namespace

bool upgrade(const fs::path& dir) {
  say("Upgrading XYBOR files...\n");
  if (!no_call_in_play(dir)) return false;
  // From here on no call starts until the upgrade is done; one that began
  // since the look above is told as well.
  const CallGuard guard(dir);
  if (guard.refused()) {
    if (no_call_in_play(dir)) fail("a call has just begun on a node; upgrade once every call has ended");
    return false;
  }
  if (!no_table_open(dir)) return false;

  const ArchiveForm* form = nullptr;
  std::string archive_name;
  for (const ArchiveForm& f : kArchiveForms) {
    archive_name = find_named(dir, f.name);
    if (!archive_name.empty()) {
      form = &f;
      break;
    }
  }
  if (form == nullptr) {
    fail("no release archive (GAME.ZIP, GAME.ARJ or GAME.RAR) in " + dir.string());
    return false;
  }
  const fs::path archive = dir / archive_name;
  std::printf(" %s files...\n", form->name);

  Folder staging(dir, ".install-new-");
  if (!staging.made()) {
    fail("cannot write in " + dir.string() + ": " + reason(staging.error()));
    return false;
  }
  if (!unpack(*form, archive, staging.path()) || !release_is_whole(staging.path(), archive)) return false;

  for (const KeptTable& table : kKept) say(table.heading);
  const auto files = incoming(dir, staging.path());

  Folder old(dir, ".install-old-");
  if (!old.made()) {
    fail("cannot write in " + dir.string() + ": " + reason(old.error()));
    return false;
  }
  Moves moves;
  // A move that fails puts everything back; a file that cannot go back is
  // left in the folders for the sysop, and the folders stay.
  const auto back_out = [&] {
    if (!moves.undo()) {
      std::fprintf(stderr, "xybor-install: the files that could not go back are in %s and %s\n",
                   old.path().string().c_str(), staging.path().string().c_str());
      old.keep();
      staging.keep();
    }
    return false;
  };
  // The old program and screens go, whether or not the release brings them
  // again; so does every old file a file of the release replaces.
  const struct {
    const char* heading;
    const char* pattern;
  } going[] = {{" xybor files...\n", kProgram}, {" TEXT files...\n", "*.TXT"}, {" ANSI files...\n", "*.ANS"}};
  for (const auto& group : going) {
    say(group.heading);
    for (const std::string& name : find_files(dir, group.pattern)) {
      attribute(dir / name, 1);
      if (!moves.move(dir / name, old.path() / name)) return back_out();
      std::printf("  Old %s... gone!\n", name.c_str());
    }
  }
  for (const auto& [from, to] : files)
    if (const std::string name = find_named(dir, to); !name.empty())
      if (!moves.move(dir / name, old.path() / name)) return back_out();
  for (const auto& [from, to] : files)
    if (!moves.move(staging.path() / from, dir / to)) return back_out();
  for (const auto& [from, to] : files)
    if (to == kProgram) std::printf("  %s renamed to %s and upgraded!\n", from.c_str(), kProgram);

  // The program runs for whoever may read it, whatever the archiver kept of
  // its mode.
  if (const std::string program = find_named(dir, kProgram); !program.empty()) {
    std::error_code mode_ec;
    const fs::perms mode = fs::status(dir / program, mode_ec).permissions();
    fs::perms run = fs::perms::owner_exec;
    if ((mode & fs::perms::group_read) != fs::perms::none) run |= fs::perms::group_exec;
    if ((mode & fs::perms::others_read) != fs::perms::none) run |= fs::perms::others_exec;
    if (!mode_ec) fs::permissions(dir / program, run, fs::perm_options::add, mode_ec);
    if (mode_ec)
      std::fprintf(stderr, "xybor-install: cannot make %s runnable: %s\n", (dir / program).string().c_str(),
                   reason(mode_ec).c_str());
  }
  for (const char* pattern : {kProgram, "*.TXT", "*.ANS"})
    for (const std::string& name : find_files(dir, pattern)) attribute(dir / name, 0);
  std::error_code ec;
  fs::remove(archive, ec);
  if (ec)
    std::fprintf(stderr, "xybor-install: the upgrade is in place, but %s cannot be removed: %s\n",
                 archive.string().c_str(), reason(ec).c_str());
  say("DR. XYBOR upgraded.\n");
  return true;
}

}  // namespace installer
