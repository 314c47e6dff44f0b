// The installer run as the sysop runs it, in a game directory on a
// temporary folder, with a GAME.ZIP made by zip: what it keeps, what it
// replaces, and the faults that must leave the directory as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"
#include "tests/fixture/temp_dir.h"
#include "tests/harness/pty_program.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the pipe could not be made or a signal ended the program, so 0 means a
// normal end.
struct Ran {
  int status = -1;
  std::string output;  // standard output and error together
};

// Runs `argv` in `cwd` with no standard input.
Ran run_in(const fs::path& cwd, const std::vector<std::string>& argv) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    // 126 means the folder could not be entered, 127 below that execv failed. _exit ends the child
    // without running the exit handlers or flushing the buffers it copied from the test process.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent has to drop its own write end, or the read below would wait for an end of file that
  // does not come while that end is open.
  close(out[1]);
  Ran run;
  char buf[4096];
  // Read to the end before waiting: a program with more output than the pipe holds would block in
  // its write while the test blocked in waitpid.
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) run.output.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

Ran install(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {XYBOR_INSTALL_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_in(dir, argv);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every entry below `dir` (hidden ones too) with its mode and bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Keys are paths relative to dir and the map sorts them, so two snapshots compare equal whatever
  // order the folder was read in. A file of mode 0644 holding abc is stored as 420:abc, a folder
  // as its mode and a slash; times are not kept.
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const auto mode = std::to_string(static_cast<int>(fs::status(e.path()).permissions()));
    all[fs::relative(e.path(), dir).string()] = mode + ":" + (e.is_regular_file() ? read_file(e.path()) : "/");
  }
  return all;
}

constexpr const char* kNewProgram = "#!/bin/sh\necho new release\n";

// Packs the files of `from` (all of them, or those named) into dir/GAME.ZIP.
void zip_into(const fs::path& dir, const fs::path& from, const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"/usr/bin/zip", "-q", "-j", (dir / "GAME.ZIP").string()};
  for (const auto& n : names) argv.push_back((from / n).string());
  // A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
  ASSERT_EQ(run_in(from, argv).status, 0) << "zip failed";
}

// A small release: the new program, a screen, a table and the list naming
// them, less the files in `leave_out`.
void small_release(const fs::path& dir, const std::vector<std::string>& leave_out = {}) {
  fixture::TempDir release("release");
  release.write("ixybor", kNewProgram);
  release.write("HELP.TXT", "new help\r\n");
  release.write("PLAYERS.DBF", "fresh players");
  release.write("ZONE.DBF", "new zones");
  // The list is written in full even when leave_out drops one of its files from the archive; that
  // mismatch is how the missing-table case arises. It does not name ixybor or itself.
  release.write("XYBOR.LST", "# list\nHELP.TXT\nPLAYERS.DBF\nZONE.DBF\n");
  std::vector<std::string> names;
  for (const char* n : {"ixybor", "HELP.TXT", "PLAYERS.DBF", "ZONE.DBF", "XYBOR.LST"})
    if (std::find(leave_out.begin(), leave_out.end(), n) == leave_out.end()) names.push_back(n);
  zip_into(dir, release.path(), names);
}

// An old small game directory beside its archive.
void old_game(const fixture::TempDir& dir) {
  // The program, help, agents and zones differ in text from those in small_release, so a read
  // after the run tells which side a file came from. OLDNEWS.ANS has no counterpart there, and the
  // upgrade is expected to remove it.
  dir.write("xybor", "old program");
  dir.write("HELP.TXT", "old help");
  dir.write("OLDNEWS.ANS", "old screen");
  dir.write("PLAYERS.DBF", "old agents");
  dir.write("ZONE.DBF", "old zones");
  dir.write("XYBOR.CFG", "Node 1\n");
}

TEST(Upgrade, KeepsAgentsMessagesAndRollAndReplacesTheRest) {
  game_fixture::GameDir game, release;
  ASSERT_TRUE(game.ok()) << game.error();
  ASSERT_TRUE(release.ok()) << release.error();
  game_fixture::add_agent(game, "Anna Berg", "Zapper", {{"p_rank", "4"}});
  game_fixture::add_agent(game, "Carl Dunn", "Blip");
  game_fixture::add_agent(game, "Eve Fox", "Nova");
  game_fixture::add_records(game, "message", 2, {{"m_from", "Zapper"}, {"m_to", "Blip"}, {"m_message", "meet at zone 9"}});
  game_fixture::add_records(game, "destroys", 1, {{"d_alias", "Nova"}, {"d_rank", "7"}});
  game_fixture::set_records(game, "store", {{"s_uses", "99"}});
  game.write("xybor", "old program");
  game.write("OLD.TXT", "a screen the release no longer has");
  game.config({"SysopName Sam"});
  const std::string config = read_file(game.file("XYBOR.CFG"));
  const auto agents_before = game_fixture::read_agents(game);

  release.write("ixybor", kNewProgram);
  // Packed as `make release` packs it: the settings file the build made
  // stays out.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(release.path()))
    if (e.path().filename() != "XYBOR.CFG") names.push_back(e.path().filename().string());
  zip_into(game.path(), release.path(), names);

  const Ran run = install(game.path(), {"upgrade"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Upgrading XYBOR files...\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  Old xybor... gone!\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  ixybor renamed to xybor and upgraded!\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("DR. XYBOR upgraded.\n"), std::string::npos) << run.output;

  const auto agents = game_fixture::read_agents(game);
  ASSERT_EQ(agents.size(), agents_before.size());
  for (size_t i = 0; i < agents.size(); ++i) EXPECT_EQ(agents[i].fields, agents_before[i].fields);
  ASSERT_TRUE(game_fixture::read_agent(game, "Anna Berg"));
  EXPECT_EQ(game_fixture::read_agent(game, "Anna Berg")->num("p_rank"), 4);
  const auto messages = game_fixture::read_records(game, "message");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].text("m_message"), "meet at zone 9");
  const auto roll = game_fixture::read_records(game, "destroys");
  ASSERT_EQ(roll.size(), 1u);
  EXPECT_EQ(roll[0].text("d_alias"), "Nova");

  // The release's own tables and screens replace the old ones.
  EXPECT_EQ(read_file(game.file("STORE.DBF")), read_file(release.file("STORE.DBF")));
  EXPECT_EQ(read_file(game.file("HELP.TXT")), read_file(release.file("HELP.TXT")));
  EXPECT_FALSE(fs::exists(game.file("OLD.TXT")));
  EXPECT_EQ(read_file(game.file("XYBOR.CFG")), config);
  EXPECT_EQ(read_file(game.file("xybor")), kNewProgram);
  EXPECT_FALSE(fs::exists(game.file("ixybor")));
  EXPECT_FALSE(fs::exists(game.file("GAME.ZIP")));
  // The program runs and is write-protected, as are the screens.
  EXPECT_EQ(access(game.file("xybor").c_str(), X_OK), 0);
  const auto no_write = [](const std::string& p) {
    return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
  };
  EXPECT_TRUE(no_write(game.file("xybor")));
  EXPECT_TRUE(no_write(game.file("HELP.TXT")));
  for (const auto& e : fs::directory_iterator(game.path()))
    EXPECT_NE(e.path().filename().string().rfind(".install", 0), 0u) << e.path() << " left behind";
}

TEST(Upgrade, OnlyTheKeywordInAnyCaseRunsIt) {
  const struct {
    std::vector<std::string> args;
    bool upgrades;
  } cases[] = {
      {{}, false},          {{"help"}, false},    {{"upgrades"}, false}, {{"upgrade"}, true},
      {{"UpGrade"}, true},  {{"NEW"}, true},      {{"new"}, true},
  };
  for (const auto& c : cases) {
    const std::string label = c.args.empty() ? "(none)" : c.args[0];
    fixture::TempDir dir("install");
    old_game(dir);
    small_release(dir.path());
    const auto before = snapshot(dir.path());
    const Ran run = install(dir.path(), c.args);
    // A word that is not understood still ends with status 0; the silence and the unchanged
    // snapshot tell it from an upgrade.
    EXPECT_EQ(run.status, 0) << label << "\n" << run.output;
    if (c.upgrades) {
      EXPECT_EQ(dir.read("xybor"), kNewProgram) << label;
      EXPECT_EQ(dir.read("PLAYERS.DBF"), "old agents") << label;
      EXPECT_EQ(dir.read("ZONE.DBF"), "new zones") << label;
      EXPECT_FALSE(fs::exists(dir.file("OLDNEWS.ANS"))) << label;
    } else {
      EXPECT_EQ(run.output, "") << label;
      EXPECT_EQ(snapshot(dir.path()), before) << label;
    }
  }
}

TEST(Upgrade, FreshTablesComeInWhereTheDirectoryHasNone) {
  fixture::TempDir dir("install");
  // No old_game here: the directory holds just the archive, so PLAYERS.DBF, which an upgrade would
  // keep if it were there, has to come from the release.
  small_release(dir.path());
  const Ran run = install(dir.path(), {"new"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(dir.read("PLAYERS.DBF"), "fresh players");
  EXPECT_EQ(dir.read("xybor"), kNewProgram);
}

TEST(Upgrade, EachFaultNamesTheFileAndLeavesTheDirectoryAsItWas) {
  const struct {
    const char* what;
    std::vector<std::string> leave_out;  // files the archive lacks
    bool archive;                        // false: no archive at all
    const char* broken;                  // non-null: GAME.ZIP is these bytes
    const char* message;
  } cases[] = {
      {"no archive", {}, false, nullptr, "no release archive (GAME.ZIP, GAME.ARJ or GAME.RAR) in "},
      {"lacks a table", {"ZONE.DBF"}, true, nullptr, "GAME.ZIP lacks ZONE.DBF"},
      {"lacks the program", {"ixybor"}, true, nullptr, "GAME.ZIP lacks ixybor"},
      {"lacks the list", {"XYBOR.LST"}, true, nullptr, "GAME.ZIP lacks XYBOR.LST"},
      {"not an archive", {}, true, "this is no zip file", "unzip could not unpack "},
  };
  for (const auto& c : cases) {
    fixture::TempDir dir("install");
    old_game(dir);
    // broken is looked at first, so its bytes become GAME.ZIP whatever archive says; with neither,
    // the directory gets no archive.
    if (c.broken)
      dir.write("GAME.ZIP", c.broken);
    else if (c.archive)
      small_release(dir.path(), c.leave_out);
    // Taken after the archive is in place, so the comparison at the end also shows that the failed
    // run left the archive, its mode and its bytes alone.
    const auto before = snapshot(dir.path());
    const Ran run = install(dir.path(), {"upgrade"});
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find("the game directory is unchanged"), std::string::npos) << c.what;
    EXPECT_EQ(run.output.find("DR. XYBOR upgraded."), std::string::npos) << c.what;
    EXPECT_EQ(snapshot(dir.path()), before) << c.what;
  }
}

TEST(Upgrade, UnpackFailureGivesTheZipLines) {
  fixture::TempDir dir("install");
  old_game(dir);
  dir.write("game.zip", "no zip");
  const Ran run = install(dir.path(), {"upgrade"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find(" FAILURE! Unable to unzip the game.zip file! boo hoo!\n\r"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Any key to continue.\n\r\n\r"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(dir.file("game.zip")), std::string::npos) << run.output;
}

TEST(Upgrade, ReadOnlyGameDirectoryIsLeftAsItWas) {
  fixture::TempDir top("install");
  const fs::path game = top.path() / "game";
  fs::create_directory(game);
  for (const auto& [name, text] : std::map<std::string, std::string>{
           {"xybor", "old program"}, {"HELP.TXT", "old help"}, {"PLAYERS.DBF", "old agents"}})
    std::ofstream(game / name) << text;
  small_release(game);
  std::vector<std::string> argv = {XYBOR_INSTALL_PROGRAM, "upgrade"};
  if (geteuid() == 0) {
    // Root writes where the mode bits forbid it: the installer runs as
    // nobody, for whom the folders are open to read only.
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root and setpriv is missing";
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    fs::permissions(top.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // The same command without its keyword, which changes nothing and ends with 0, as
    // OnlyTheKeywordInAnyCaseRunsIt shows. A different status therefore means that nobody could
    // not start the program, and the test is skipped instead of failing for that.
    std::vector<std::string> probe = argv;
    probe.pop_back();
    if (run_in(game, probe).status != 0)
      GTEST_SKIP() << "nobody cannot run " << XYBOR_INSTALL_PROGRAM << " (a folder above it is closed)";
  }
  // Mode 0555. It has to come after the files and the archive are written, since a user other than
  // root could not add them afterwards.
  fs::permissions(game, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const auto before = snapshot(game);
  const Ran run = run_in(game, argv);
  // The write bit comes back before the checks, so the folder can be cleared away even when one
  // fails. The change does not spoil the comparison below, because a snapshot holds the entries
  // inside the folder and not the folder's own mode.
  fs::permissions(game, fs::perms::owner_all);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("cannot write in " + game.string()), std::string::npos) << run.output;
  EXPECT_EQ(snapshot(game), before);
}

// While the upgrade runs no call can start: the archiver, run in the middle
// of it, tries to take node 4 as a door would and finds it taken. The lock
// file the upgrade made for that is gone again afterwards.
TEST(Upgrade, NoCallStartsWhileItRuns) {
  fixture::TempDir dir("install");
  old_game(dir);
  small_release(dir.path());
  fixture::TempDir tools("tools");
  const std::string mark = tools.file("mark");
  tools.write("unzip",
              "#!/bin/sh\n"
              "/usr/bin/python3 - > '" + mark + "' <<'PY'\n"
              "import fcntl\n"
              "f = open('NODES.LCK', 'r+')\n"
              "try:\n"
              "    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 4)\n"
              "    print('taken')\n"
              "except OSError:\n"
              "    print('refused')\n"
              "PY\n"
              "exec /usr/bin/unzip \"$@\"\n");
  chmod(tools.file("unzip").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (tools.path().string() + ":" + path).c_str(), 1);
  const Ran run = install(dir.path(), {"upgrade"});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(mark), "refused\n") << run.output;
  EXPECT_EQ(dir.read("xybor"), kNewProgram);
  EXPECT_FALSE(fs::exists(dir.file("NODES.LCK")));
}

TEST(Upgrade, ANameWithShellCharactersRunsNothing) {
  // The fourth name breaks out of single quotes, and the two substitutions also run inside double
  // quotes. Pasted into a shell command, four of the six could leave a file called PWNED; the
  // first two would just split or break the command.
  for (const char* name : {"my game", "it's", "a;touch PWNED", "x' ; touch PWNED ; '", "$(touch PWNED)",
                           "`touch PWNED`"}) {
    fixture::TempDir top("install");
    const fs::path game = top.path() / name;
    fs::create_directory(game);
    std::ofstream(game / "PLAYERS.DBF") << "old agents";
    small_release(game);
    // run_in enters the folder with chdir and starts programs without a shell, so a PWNED file
    // could come from the installer's own commands alone.
    const Ran run = install(game, {"upgrade"});
    EXPECT_EQ(run.status, 0) << name << "\n" << run.output;
    EXPECT_EQ(read_file(game / "xybor"), kNewProgram) << name;
    EXPECT_EQ(read_file(game / "PLAYERS.DBF"), "old agents") << name;
    // The search starts at top, one level above the game, to catch a file made in either folder.
    for (const auto& e : fs::recursive_directory_iterator(top.path()))
      EXPECT_NE(e.path().filename().string(), "PWNED") << name << ": " << e.path();
  }
}

// A process of the test's own that holds a BSD flock on a file, as Harbour
// and other xBase programs do on the tables they have open.
class FlockHolder {
 public:
  explicit FlockHolder(const fs::path& file) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(1);
      if (write(ready[1], "y", 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    held_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  ~FlockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// A playing node keeps its tables open for the whole call: an upgrade under
// it would part it from every node started afterwards. So the upgrade is
// refused, naming the node, while a call is in play or another program
// holds a table open, and runs once they have ended.
TEST(Upgrade, RefusedWhileANodePlaysOrATableIsOpenElsewhere) {
  game_fixture::GameDir game;
  ASSERT_TRUE(game.ok()) << game.error();
  game_fixture::add_agent(game, "Anna Berg", "Zapper");
  game.write("xybor", "old program");
  small_release(fs::path(game.path()));

  const auto refused = [&](const char* what, const std::string& message) {
    SCOPED_TRACE(what);
    const Ran run = install(game.path(), {"upgrade"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the game directory is unchanged"), std::string::npos) << run.output;
    EXPECT_EQ(read_file(game.file("xybor")), "old program");
    EXPECT_TRUE(fs::exists(game.file("GAME.ZIP")));
  };
  {
    // A door's call on node 2.
    harness::PtyProgram door(game_fixture::door_play(game, game.door_sys("Anna Berg", 2), 2));
    ASSERT_TRUE(game_fixture::known_agent(door)) << door.last_failure();
    refused("a door on node 2", "node 2 is in play (process " + std::to_string(door.pid()));
    door.type("Q");
    EXPECT_EQ(door.wait_exit(), 10);
  }
  {
    // Local play holds no node but has the tables open.
    harness::PtyProgram local(game_fixture::local_play(game, "Anna Berg"));
    ASSERT_TRUE(game_fixture::known_agent(local)) << local.last_failure();
    refused("local play", ".DBF is open in another program (process " + std::to_string(local.pid()) + "): local play");
    local.type("Q");
    EXPECT_EQ(local.wait_exit(), 10);
  }
  {
    FlockHolder harbour(game.file("MESSAGE.DBF"));
    ASSERT_TRUE(harbour.held());
    refused("another xBase program", "MESSAGE.DBF is open in another program: ");
  }
  // Every call has ended: the upgrade runs and keeps the agents.
  const auto agents = read_file(game.file("PLAYERS.DBF"));
  const Ran run = install(game.path(), {"upgrade"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_file(game.file("xybor")), kNewProgram);
  EXPECT_EQ(read_file(game.file("PLAYERS.DBF")), agents);
}

}  // namespace
