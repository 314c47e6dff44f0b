#include "platform/door/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/door/od.h"
#include "tests/fixture/temp_dir.h"

namespace {

TEST(Log, ControlBytesAndLongTextAreMadeSafe) {
  struct Case {
    std::string text;
    size_t max;
    std::string logged;
  };
  const Case cases[] = {
      {"Anna Berg", 400, "Anna Berg"},
      {"Evil\x1b[2J\x07Name", 400, "Evil^[[2J^GName"},
      {std::string("a\0b\r\nc\x7f", 7), 400, "a^@b^M^Jc^?"},
      {"J\x94rg", 400, "J\x94rg"},  // a CP437 letter is no control byte
      {std::string(1000, 'x'), 10, "xxxxxxxxxx ... (990 more bytes)"},
  };
  // The caret's partner is the byte XOR 0x40: 0x07 gives G, 0x7F gives ?.
  for (const Case& c : cases) EXPECT_EQ(od::log_safe(c.text, c.max), c.logged);
}

// The log a run makes takes its directory's mode without execute bits,
// but never others' write, however wide the directory is.
TEST(Log, ANewLogGrantsOthersNoWrite) {
  struct Case {
    mode_t dir, log;
  } cases[] = {{0777, 0664}, {0755, 0644}, {0770, 0660}};
  char was[4096];
  ASSERT_NE(getcwd(was, sizeof was), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    fixture::TempDir dir("log");
    ASSERT_EQ(chmod(dir.path().c_str(), c.dir), 0);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    od_log_write("a line");
    struct stat st {};
    EXPECT_EQ(stat("DOOR.LOG", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.log);
    ASSERT_EQ(chdir(was), 0);
  }
}

}  // namespace
