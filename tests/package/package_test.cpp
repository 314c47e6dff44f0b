// The Debian package of this build as a sysop meets it: `make deb` makes it,
// lintian finds no error in it, and installed into a scratch root (dpkg
// --root, its maintainer scripts run against that root) its programs run
// from there, its game directory plays and upgrades, its server logs for the
// journal, its logrotate snippet rotates the door log, systemd accepts its
// units and its manual pages render cleanly. Upgrading the package keeps the
// game directory; purging it removes the directory. Once more, as on a
// sysop's machine: installed and purged in a chroot on a throwaway overlay.
//
// Installing a package needs root, as CI runs the suite; the cases skip,
// saying so, for anyone else.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/door/config.h"
#include "serve/settings.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/pty_program.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv (argv[0] looked up on the PATH) in `cwd` with no standard input
// and `env` ("NAME=value") added to the environment.
Ran run(const std::vector<std::string>& argv, const std::string& cwd = "",
        const std::vector<std::string>& env = {}) {
  fixture::TempDir io("package-run");
  const std::string out = io.file("out"), err = io.file("err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

std::string said(const Ran& r) {
  return "exit " + std::to_string(r.status) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Every file below `dir` with its owner, mode and bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    lstat(e.path().c_str(), &st);
    all[fs::relative(e.path(), dir).string()] = std::to_string(st.st_uid) + ":" + std::to_string(st.st_mode) + ":" +
                                                (e.is_regular_file() ? slurp(e.path()) : "/");
  }
  return all;
}

// A line "name:x:uid:..." of the root's passwd or group file; "" when none.
std::string entry(const fs::path& file, const std::string& name) {
  std::istringstream in(slurp(file));
  for (std::string line; std::getline(in, line);)
    if (line.rfind(name + ":", 0) == 0) return line;
  return "";
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ':');) out.push_back(f);
  return out;
}

const char* const kPrograms[] = {"xybor", "xybor-data", "xbase-check", "xybor-install"};
const char* const kManPages[] = {"xybor.6.gz", "xybor-data.6.gz", "xbase-check.6.gz", "xybor-install.6.gz"};
const char* const kUnits[] = {"xybor-serve.service", "xybor-maint.service", "xybor-maint.timer"};
const char* const kGameDir = "var/games/xybor";

class Package : public ::testing::Test {
 public:
  // Made and installed once; a failure is told by every case.
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    // A make of its own, not a job of a make that runs the suite.
    const Ran made = run({"make", "-C", XYBOR_SOURCE_DIR, "--no-print-directory", "deb", "BUILD=" XYBOR_BUILD_DIR},
                         "", {"MAKEFLAGS=", "MAKELEVEL=", "MFLAGS="});
    const std::string last = trimmed(made.out).substr(trimmed(made.out).rfind('\n') + 1);
    if (made.status != 0 || !fs::is_regular_file(last)) {
      failure_ = "make deb failed:\n" + said(made);
      return;
    }
    deb_ = last;
    root_ = std::make_unique<fixture::TempDir>("package-root");
    const fs::path r = root_->path();
    fs::create_directories(r / "var/lib/dpkg/updates");
    fs::create_directories(r / "var/lib/dpkg/info");
    root_->write("var/lib/dpkg/status", "");
    root_->write("etc/passwd", "root:x:0:0:root:/root:/bin/sh\n");
    root_->write("etc/group", "root:x:0:\n");
    root_->write("etc/shadow", "root:*:19000:0:99999:7:::\n");
    root_->write("etc/gshadow", "root:*::\n");
    const Ran installed = dpkg({"-i", deb_});
    if (installed.status != 0) failure_ = "dpkg -i into the scratch root failed:\n" + said(installed);
  }
  static void TearDownTestSuite() { root_.reset(); }

 protected:
  void SetUp() override {
    if (geteuid() != 0)
      GTEST_SKIP() << "the package test installs a Debian package into a scratch root, which needs root "
                      "(as CI runs the suite); run it as root";
    ASSERT_EQ(failure_, "");
  }

  // dpkg on the scratch root, its maintainer scripts run without chroot with
  // DPKG_ROOT set; the libraries the package depends on are the host's.
  static Ran dpkg(std::vector<std::string> args) {
    std::vector<std::string> argv = {"dpkg", "--root=" + root_->path().string(), "--force-script-chrootless",
                                     "--force-depends", "--log=/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  static fs::path root() { return root_->path(); }
  static std::string program(const std::string& name) { return (root() / "usr/games" / name).string(); }
  static std::string version() { return trimmed(slurp(XYBOR_BUILD_DIR "/VERSION")); }

  // A copy of the installed game directory in a folder of the test's own.
  static void copy_game_dir(const fs::path& to) {
    fs::copy(root() / kGameDir, to, fs::copy_options::recursive);
  }

  static std::string deb_;
  static std::string failure_;
  static std::unique_ptr<fixture::TempDir> root_;
};

std::string Package::deb_;
std::string Package::failure_;
std::unique_ptr<fixture::TempDir> Package::root_;

TEST_F(Package, MakeDebBuildsThePackageOfThisBuild) {
  const Ran arch = run({"dpkg", "--print-architecture"});
  const std::pair<std::string, std::string> wanted[] = {{"Package", "xybor"},
                                                        {"Version", version()},
                                                        {"Architecture", trimmed(arch.out)},
                                                        {"Section", "games"}};
  for (const auto& [field, value] : wanted) {
    const Ran f = run({"dpkg-deb", "-f", deb_, field});
    EXPECT_EQ(trimmed(f.out), value) << field;
  }
  const Ran depends = run({"dpkg-deb", "-f", deb_, "Depends"});
  for (const char* needed : {"libc6", "libssh-4", "libsodium23", "unzip"})
    EXPECT_NE(depends.out.find(needed), std::string::npos) << needed << " missing from Depends: " << depends.out;
}

TEST_F(Package, LintianReportsNoError) {
  const Ran lint = run({"lintian", "--no-tag-display-limit", deb_});
  ASSERT_NE(lint.status, 127) << "lintian is not installed (scripts/setup.sh installs it)";
  std::istringstream lines(lint.out);
  for (std::string line; std::getline(lines, line);) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
  EXPECT_EQ(lint.err.find("E: "), std::string::npos) << lint.err;
}

TEST_F(Package, FilesLieWhereADebianSystemLooksAndNoneIsInstallOnThePath) {
  for (const char* p : kPrograms) {
    const fs::path file = root() / "usr/games" / p;
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(access(file.c_str(), X_OK), 0) << file << " cannot be run";
  }
  for (const char* m : kManPages) EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/man/man6" / m)) << m;
  for (const char* d : {"README.md", "bbs.md", "content.md", "copyright", "changelog.gz"})
    EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/doc/xybor" / d)) << d;
  for (const char* c : {"schema.txt", "talk.txt", "zones/001.txt", "missions/lair.txt", "screens/SPARKY.ANS.txt"})
    EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/games/xybor" / c)) << c;
  EXPECT_TRUE(fs::is_regular_file(root() / "etc/logrotate.d/xybor"));
  EXPECT_NE(slurp(root() / "var/lib/dpkg/info/xybor.conffiles").find("/etc/logrotate.d/xybor"), std::string::npos);

  // Every entry of the package: none named install in a folder of the PATH.
  const Ran names = run({"dpkg-deb", "-c", deb_});
  ASSERT_EQ(names.status, 0) << said(names);
  const std::set<std::string> path_dirs = {"./bin",       "./sbin",           "./usr/bin",   "./usr/sbin",
                                           "./usr/games", "./usr/local/bin", "./usr/local/sbin", "./usr/local/games"};
  std::istringstream lines(names.out);
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(line.rfind(' ') + 1);
    const fs::path p(name);
    ++entries;
    if (path_dirs.count(p.parent_path().string())) {
      EXPECT_NE(p.filename(), "install") << name;
    }
  }
  EXPECT_GT(entries, 100) << names.out;
}

TEST_F(Package, FirstInstallMakesTheUserAndItsGameDirectory) {
  const std::vector<std::string> user = fields(entry(root() / "etc/passwd", "xybor"));
  ASSERT_EQ(user.size(), 7u) << "no user xybor in the root's /etc/passwd:\n" << slurp(root() / "etc/passwd");
  EXPECT_EQ(user[5], "/var/games/xybor");
  EXPECT_EQ(user[6], "/usr/sbin/nologin");
  EXPECT_LT(std::stoi(user[2]), 1000) << "xybor is no system user";
  const std::vector<std::string> group = fields(entry(root() / "etc/group", "xybor"));
  ASSERT_GE(group.size(), 3u);
  EXPECT_EQ(user[3], group[2]);

  const fs::path dir = root() / kGameDir;
  ASSERT_TRUE(fs::is_regular_file(dir / "XYBOR.LST")) << "the game directory was not built";
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
    EXPECT_EQ(std::to_string(st.st_uid), user[2]) << e.path() << " is not the user's";
    EXPECT_EQ(std::to_string(st.st_gid), user[3]) << e.path() << " is not the group's";
    ++files;
  }
  EXPECT_GT(files, 20);
}

TEST_F(Package, ProgramsRunFromTheScratchRootWithTheContentBesideThem) {
  const Ran v = run({program("xybor"), "--version"});
  EXPECT_EQ(v.status, 0) << said(v);
  EXPECT_EQ(v.out, "xybor " + version() + "\n");

  const Ran check = run({program("xybor-data"), "check"});
  EXPECT_EQ(check.status, 0) << said(check);
  // The content it checks and builds from is the package's.
  const Ran usage = run({program("xybor-data")});
  EXPECT_NE(usage.err.find((root() / "usr/share/games/xybor").string()), std::string::npos) << said(usage);

  fixture::TempDir copy("package-check");
  copy_game_dir(copy.path() / "game");
  const Ran tables = run({program("xbase-check"), "PLAYERS", "MESSAGE", "STORE"}, (copy.path() / "game").string());
  EXPECT_EQ(tables.status, 0) << said(tables);
}

TEST_F(Package, LocalGameShowsItsFirstScreen) {
  fixture::TempDir copy("package-play");
  copy_game_dir(copy.path() / "game");
  harness::ProgramOptions o;
  o.path = program("xybor");
  o.args = {"local", "Anna Berg"};
  o.cwd = (copy.path() / "game").string();
  harness::PtyProgram game(o);
  // The title screen, then the opening screen with its ANSI question.
  ASSERT_TRUE(game.wait_for("Any Key", 15000)) << game.last_failure();
  game.type(" ");
  EXPECT_TRUE(game.wait_for("Dr. Xybor 2P", 15000)) << game.last_failure();
  EXPECT_TRUE(game.wait_for("smiley", 15000)) << game.last_failure();
}

TEST_F(Package, InstallerUpgradesACopyOfTheGameDirectory) {
  fixture::TempDir copy("package-upgrade");
  const fs::path game = copy.path() / "game";
  copy_game_dir(game);
  // The release archive as `make release` makes it from this build.
  const Ran release = run({"bash", XYBOR_SOURCE_DIR "/scripts/release.sh", XYBOR_BUILD_DIR});
  ASSERT_EQ(release.status, 0) << said(release);
  fs::copy_file(XYBOR_BUILD_DIR "/release/GAME.ZIP", game / "GAME.ZIP");
  copy.write("game/XYBOR.CFG", "; the sysop's own\nTester Anna Berg\n");
  copy.write("game/HELP.TXT", "an old screen\n");
  const std::string players = slurp(game / "PLAYERS.DBF");

  const Ran up = run({program("xybor-install"), "upgrade"}, game.string());
  ASSERT_EQ(up.status, 0) << said(up);
  EXPECT_FALSE(fs::exists(game / "GAME.ZIP"));
  EXPECT_EQ(slurp(game / "XYBOR.CFG"), "; the sysop's own\nTester Anna Berg\n");
  EXPECT_EQ(slurp(game / "PLAYERS.DBF"), players);
  EXPECT_NE(slurp(game / "HELP.TXT"), "an old screen\n");
  const Ran v = run({(game / "xybor").string(), "--version"});
  EXPECT_EQ(v.out, "xybor " + version() + "\n") << said(v);
  // Any other word does nothing.
  const auto before = snapshot(game);
  const Ran other = run({program("xybor-install"), "install"}, game.string());
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(snapshot(game), before);
}

TEST_F(Package, LogrotateRotatesTheDoorLogAndTheNextLineStartsANewOne) {
  fixture::TempDir copy("package-log");
  const fs::path game = copy.path() / "game";
  copy_game_dir(game);
  copy.write("game/DOOR.LOG", "yesterday\n");
  // The package's snippet, on this copy; the copy is root's, not xybor's.
  std::string conf = slurp(root() / "etc/logrotate.d/xybor");
  const std::pair<std::string, std::string> changes[] = {{"/var/games/xybor/DOOR.LOG", (game / "DOOR.LOG").string()},
                                                         {"su xybor xybor", "su root root"}};
  for (const auto& [from, to] : changes) {
    const size_t at = conf.find(from);
    ASSERT_NE(at, std::string::npos) << from << " is not in the snippet:\n" << conf;
    conf.replace(at, from.size(), to);
  }
  copy.write("logrotate.conf", conf);
  const Ran rotated = run({"logrotate", "-f", "-s", copy.file("state"), copy.file("logrotate.conf")});
  ASSERT_EQ(rotated.status, 0) << said(rotated);
  EXPECT_EQ(slurp(game / "DOOR.LOG.1"), "yesterday\n");
  EXPECT_FALSE(fs::exists(game / "DOOR.LOG"));

  const Ran maint = run({program("xybor"), "maint"}, game.string());
  EXPECT_EQ(maint.status, 0) << said(maint);
  EXPECT_NE(slurp(game / "DOOR.LOG").find("maintenance run is done"), std::string::npos) << slurp(game / "DOOR.LOG");
  EXPECT_EQ(slurp(game / "DOOR.LOG.1"), "yesterday\n");
}

// The service's journal holds what the server writes to standard error.
TEST_F(Package, ServerLogsOnStandardErrorAndStopsCleanlyOnSigterm) {
  fixture::TempDir copy("package-serve");
  const fs::path game = copy.path() / "game";
  copy_game_dir(game);
  copy.write("game/XYBOR.CFG", "TelnetPort 0\nSSHPort 0\nWebPort Off\n");
  const std::string out = copy.file("out"), err = copy.file("err");
  const std::string path = program("xybor"), dir = game.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    execl(path.c_str(), path.c_str(), "serve", dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  // Up once it names its SSH port (or gone), within 15 s.
  int status = -1;
  for (int i = 0; i < 1500 && slurp(err).find("Serve: SSH on") == std::string::npos; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    usleep(10000);
  }
  kill(pid, SIGTERM);
  if (status == -1) waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << slurp(err);
  const std::string said_err = slurp(err);
  for (const char* line : {"xybor serve: Serve: telnet on 127.0.0.1 port ", "xybor serve: Serve: SSH on",
                           "xybor serve: Serve: stopped"})
    EXPECT_NE(said_err.find(line), std::string::npos) << line << " is not on standard error:\n" << said_err;
  EXPECT_EQ(slurp(out).find("Serve:"), std::string::npos) << slurp(out);
  EXPECT_NE(slurp(game / "DOOR.LOG").find("Serve: stopped"), std::string::npos) << slurp(game / "DOOR.LOG");
}

TEST_F(Package, SystemdAcceptsTheUnitsAndInstallEnablesNone) {
  // The root gets the host's targets, which the units' dependencies name.
  const fs::path targets = root() / "usr/lib/systemd/system";
  fs::create_directories(targets);
  for (const auto& e : fs::directory_iterator("/lib/systemd/system"))
    if (e.path().extension() == ".target" && !fs::exists(targets / e.path().filename()))
      fs::copy(e.path(), targets / e.path().filename(), fs::copy_options::copy_symlinks);
  const Ran where = run({"dpkg", "--root=" + root().string(), "-L", "xybor"});
  std::vector<std::string> argv = {"systemd-analyze", "verify", "--man=no", "--root=" + root().string()};
  for (const char* unit : kUnits) {
    std::istringstream lines(where.out);
    std::string found;
    for (std::string line; std::getline(lines, line);)
      if (fs::path(line).filename() == unit) found = line;
    ASSERT_NE(found, "") << unit << " is not in the package:\n" << where.out;
    argv.push_back(found);
  }
  const Ran verify = run(argv);
  EXPECT_EQ(verify.status, 0) << said(verify);
  EXPECT_EQ(verify.out + verify.err, "") << said(verify);
  // The package holds the manual page the units name.
  EXPECT_TRUE(fs::is_regular_file(root() / "usr/share/man/man6/xybor.6.gz"));
  EXPECT_FALSE(fs::exists(root() / "etc/systemd/system")) << "the install enabled a unit";
}

TEST_F(Package, ManualPagesRenderWithoutWarnings) {
  for (const char* page : kManPages) {
    SCOPED_TRACE(page);
    const Ran shown = run({"man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                           (root() / "usr/share/man/man6" / page).string()},
                          "", {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANROFFSEQ="});
    EXPECT_EQ(shown.status, 0) << said(shown);
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("NAME"), std::string::npos);
  }
}

// The page's source as installed.
std::string man_source(const fs::path& page) {
  return run({"gzip", "-dc", page.string()}).out;
}

TEST_F(Package, TheManualNamesEveryCommandAndOnlySettingsTheProgramReads) {
  const std::string page = man_source(root() / "usr/share/man/man6/xybor.6.gz");
  const Ran help = run({program("xybor"), "--help"});
  std::istringstream usage(help.out);
  int commands = 0;
  for (std::string line; std::getline(usage, line);) {
    std::istringstream words(line);
    std::string first, program_name, command;
    words >> first;
    if (first == "usage:") {
      words >> program_name;
    } else {
      program_name = first;
    }
    if (program_name != "xybor" || !(words >> command) || command.find('-') == 0) continue;
    // Lower case words are commands; upper case ones (DROPDIR) stand for the caller's.
    if (command[0] < 'a' || command[0] > 'z') continue;
    EXPECT_NE(page.find(".B xybor " + command), std::string::npos) << "xybor " << command << " is not in xybor(6)";
    ++commands;
  }
  EXPECT_EQ(commands, 8) << help.out;  // local, maint, sysop, serve, who, kick, say, chat

  // Every setting of the SETTINGS section: the first word after the macro of
  // each entry (".TP" then ".BI Keyword ..." or ".BR Keyword ...").
  const size_t from = page.find(".SH SETTINGS");
  const size_t to = page.find(".SH", from + 1);
  ASSERT_NE(from, std::string::npos);
  std::istringstream lines(page.substr(from, to - from));
  std::vector<std::string> settings;
  bool entry_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (entry_next) {
      std::istringstream words(line);
      std::string macro, keyword;
      words >> macro >> keyword;
      settings.push_back(keyword);
    }
    entry_next = line == ".TP";
  }
  for (const std::string& k : settings) {
    od::Config config;
    std::string error;
    const bool known = od::apply_config_keyword(config, k, "", error) || serve::is_server_keyword(k) || k == "Tester";
    EXPECT_TRUE(known) << "xybor(6) documents " << k << ", which the program does not read";
  }
  for (const char* k : {"ServeAddress", "TelnetPort", "SSHPort", "WebPort", "ServeNodes", "ServeMinutes", "XtermDir",
                        "Tester", "RemoteCharset", "SysopConsole", "LogFileName"})
    EXPECT_NE(std::find(settings.begin(), settings.end(), k), settings.end()) << k << " is not in xybor(6)";
}

// The scratch root runs the maintainer scripts with DPKG_ROOT set; here they
// run as on a sysop's machine: dpkg in a chroot on an overlay of this very
// system, in a mount namespace of its own, thrown away at the end.
TEST_F(Package, InstallsAndPurgesOnAThrowawayOverlayOfThisSystem) {
  fixture::TempDir overlay("package-overlay");
  const char* const script = R"sh(set -e
d=$1
deb=$2
mount --make-rprivate /
mkdir -p "$d/upper" "$d/work" "$d/merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$d/upper,workdir=$d/work" "$d/merged"
mount --bind /proc "$d/merged/proc"
mount --bind /dev "$d/merged/dev"
on() { chroot "$d/merged" "$@"; }
on dpkg --log=/dev/null -i "$deb"
echo "user: $(on getent passwd xybor)"
if on test -f /var/games/xybor/XYBOR.LST; then echo "game directory built"; fi
on stat -c "owner: %U %a" /var/games/xybor
on /usr/games/xybor --version
on dpkg --log=/dev/null -i "$deb"
if on test -f /var/games/xybor/XYBOR.LST; then echo "game directory kept"; fi
on dpkg --log=/dev/null --purge xybor
if ! on test -e /var/games/xybor; then echo "game directory purged"; fi
)sh";
  const Ran ran = run({"unshare", "--mount", "sh", "-c", script, "sh", overlay.path().string(), deb_});
  ASSERT_EQ(ran.status, 0) << said(ran);
  for (const std::string& line : {std::string("user: xybor:x:"), std::string("game directory built"),
                                  std::string("owner: xybor 750"), "xybor " + version() + "\n",
                                  std::string("game directory kept"), std::string("game directory purged")})
    EXPECT_NE(ran.out.find(line), std::string::npos) << line << "\n" << said(ran);
  EXPECT_FALSE(fs::exists("/usr/games/xybor-install")) << "the overlay's install reached this system";
}

// Last: it upgrades the package and then removes and purges it.
TEST_F(Package, UpgradeKeepsTheGameDirectoryAndOnlyPurgeRemovesIt) {
  const fs::path dir = root() / kGameDir;
  root_->write(std::string(kGameDir) + "/XYBOR.CFG", "; the sysop's own\n");
  root_->write(std::string(kGameDir) + "/DOOR.LOG", "a day of calls\n");
  const auto before = snapshot(dir);

  const Ran again = dpkg({"-i", deb_});
  ASSERT_EQ(again.status, 0) << said(again);
  EXPECT_EQ(snapshot(dir), before) << "the upgrade changed the game directory";

  const Ran removed = dpkg({"--remove", "xybor"});
  ASSERT_EQ(removed.status, 0) << said(removed);
  EXPECT_FALSE(fs::exists(root() / "usr/games/xybor"));
  EXPECT_EQ(snapshot(dir), before) << "removing the package changed the game directory";

  const Ran purged = dpkg({"--purge", "xybor"});
  ASSERT_EQ(purged.status, 0) << said(purged);
  EXPECT_FALSE(fs::exists(dir)) << "purging left the game directory";
  EXPECT_FALSE(fs::exists(root() / "etc/logrotate.d/xybor"));
  EXPECT_TRUE(fs::exists(root() / "var/games")) << "purging removed more than the game directory";
}

}  // namespace
