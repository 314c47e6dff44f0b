// `xybor --help` and `xybor --version`: answered on standard output with
// exit code 0 before anything of the door starts (no log, no game
// directory needed).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixture/temp_dir.h"

namespace {

// A status of -1 means no exit code was had, as when a signal ended the program.
struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as "", the same as an empty one.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program with one argument in `cwd`, no standard input.
Ran run_program(const std::string& cwd, const std::string& arg) {
  // Both captures lie in `cwd` itself, so they must be gone before the caller looks for files the
  // program left.
  const std::string out = cwd + "/.out", err = cwd + "/.err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0);
    dup2(o, 1);
    dup2(e, 2);
    // _exit skips the exit handlers and stdio buffers the child copied from the test process; 126
    // tells a failed chdir, 127 a failed exec.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execl(XYBOR_PROGRAM, XYBOR_PROGRAM, arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  // The captures are complete only once the child has ended, so the wait comes before the reads.
  waitpid(pid, &status, 0);
  Ran ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return ran;
}

TEST(About, HelpAndVersionAnswerAtOnceAndTouchNothing) {
  const std::string version = slurp(XYBOR_VERSION_FILE);
  // With an empty version the search would be for "xybor " alone, which proves little.
  ASSERT_FALSE(version.empty()) << XYBOR_VERSION_FILE << " is missing";
  struct Case {
    std::string arg;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"--version", {"xybor " + version}},
      {"--help",
       {"xybor DROPDIR [NODE [CONFIG]]", "xybor local [NAME [CONFIG]]", "xybor maint", "xybor sysop",
        "xybor serve [GAMEDIR]", "--version", "man 6 xybor"}},
      {"-h", {"xybor local", "xybor serve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    // A new directory for each case keeps one case's leftovers out of the next one's check.
    fixture::TempDir dir("about");
    const Ran ran = run_program(dir.path().string(), c.arg);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    for (const std::string& text : c.shown) EXPECT_NE(ran.out.find(text), std::string::npos) << ran.out;
    // The search above allows text around the version; here the whole output must match, up to the
    // file's last byte.
    if (c.arg == "--version") {
      EXPECT_EQ(ran.out, "xybor " + version);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the answer left files in " << dir.path();
  }
}

}  // namespace
