/*
 * Exercises the reading of the door's configuration at three levels: splitting a single line,
 * parsing text from a stream, and loading a file from a temporary folder. Settings land in an
 * od::Config that starts out holding defaults, while complaints are appended to a vector of
 * messages. The tests look at both, since a bad line has to leave the setting as it was and also
 * say so. Keywords the kit does not know can be claimed by a callback, which here records them in
 * a global list.
 */
#include "platform/door/config.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/fixture/temp_dir.h"

namespace {

using fixture::TempDir;

// Values taken by custom(), in file order. It is global because the callback receives just a
// keyword and a value, with no place to pass a test's own state.
std::vector<std::string> g_custom;

// Returning true claims the keyword. Returning false leaves it unclaimed, and a keyword the kit
// does not know either is then reported. The comparison here is exact, so "tester" would not be
// claimed.
bool custom(const char* keyword, const char* value) {
  if (std::string(keyword) != "Tester") return false;
  g_custom.push_back(value);
  return true;
}

TEST(Config, KeywordsWithoutRegardToCaseAndComments) {
  TempDir dir;
  // Line endings are mixed on purpose: a \r left on "node 4" must not spoil the number. The
  // lower-case "node" covers the disregard of case, and the trailing comment must not become part
  // of the folder name.
  dir.write("XYBOR.CFG",
            "; the door's settings\r\n"
            "node 4\r\n"
            "BBSDIR /bbs/node4   ; where the drop file is\n"
            "LogFileName  xybor.log\n"
            "SysopName Sam Sysop\n"
            "SystemName The Board\n"
            "InactivityTimeout 120\n"
            "MaximumDoorTime 45\n"
            "LocalMode yes\n"
            "RemoteCharset utf-8\n"
            "SerialPort /dev/ttyS1\n"
            "LockedBPS 38400\n"
            "StatusLine off\n"
            "DropFileType door.sys\n"
            "MaximumDropFileAge 30\n"
            "\n");
  od::Config c;
  std::vector<std::string> messages;
  ASSERT_TRUE(od::read_config(dir.file("XYBOR.CFG"), c, nullptr, messages));
  // gtest evaluates the streamed part on failure only, so front() is not reached while the vector
  // is empty.
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(c.node, 4);
  EXPECT_EQ(c.bbs_dir, "/bbs/node4");
  EXPECT_EQ(c.log_file, "xybor.log");
  EXPECT_EQ(c.sysop_name, "Sam Sysop");
  EXPECT_EQ(c.system_name, "The Board");
  EXPECT_EQ(c.inactivity, 120);
  EXPECT_EQ(c.max_door_time, 45);
  EXPECT_TRUE(c.local_mode);
  EXPECT_TRUE(c.remote_utf8);
  EXPECT_EQ(c.serial_port, "/dev/ttyS1");
  EXPECT_EQ(c.locked_bps, 38400);
  EXPECT_FALSE(c.status_line);
  // The file says "door.sys"; what is stored is the kind's own spelling.
  EXPECT_EQ(c.drop_file_type, "DOOR.SYS");
  EXPECT_EQ(c.drop_file_max_age, 30);
}

// DropFileType takes any spelling of a kind's name, and Any undoes it.
// A line as every reader of XYBOR.CFG splits it (the kit, and the server
// when it writes a node's copy): comment cut, keyword to the first blank or
// tab, the value with the blanks around it taken off.
TEST(Config, ALineSplitsIntoKeywordAndValue) {
  struct line_case {
    std::string line, keyword, value;
  };
  // The last case passes a length of 7 because a plain literal would end at the NUL, leaving "No".
  // The NUL has to survive inside the keyword.
  const line_case cases[] = {
      {"Node 4", "Node", "4"},
      {"  SysopName   Sam  Sysop \r", "SysopName", "Sam  Sysop"},
      {"LogFileName\txybor.log ; the log", "LogFileName", "xybor.log"},
      {"LocalMode", "LocalMode", ""},
      {"Tester ;Anna", "Tester", ""},
      {"; Node 4", "", ""},
      {"   \t\r", "", ""},
      {std::string("No\0de 4", 7), std::string("No\0de", 5), "4"},
  };
  for (const line_case& c : cases) {
    od::ConfigLine got = od::split_config_line(c.line);
    EXPECT_EQ(got.keyword, c.keyword) << '"' << c.line << '"';
    EXPECT_EQ(got.value, c.value) << '"' << c.line << '"';
  }
}

TEST(Config, DropFileTypeNamesOneKindOrAny) {
  // A digit or # in the DORINFO name gives the same kind, stored with a small n. In the last case
  // the second line resets the first, and an empty string stands for any kind.
  const std::pair<const char*, const char*> cases[] = {
      {"DropFileType DOOR32.SYS", "DOOR32.SYS"},
      {"DropFileType dorinfo#.def", "DORINFOn.DEF"},
      {"DropFileType DORINFO1.DEF", "DORINFOn.DEF"},
      {"DropFileType Sfdoors.Dat", "SFDOORS.DAT"},
      {"DropFileType CHAIN.TXT\nDropFileType any", ""},
  };
  for (const auto& [text, kind] : cases) {
    std::istringstream in(text);
    od::Config config;
    std::vector<std::string> messages;
    od::read_config_text("X.CFG", in, config, nullptr, messages);
    EXPECT_TRUE(messages.empty()) << text << ": " << messages.front();
    EXPECT_EQ(config.drop_file_type, kind) << text;
  }
}

TEST(Config, MissingFileMeansDefaults) {
  TempDir dir;
  od::Config c;
  std::vector<std::string> messages;
  // A missing file is told by the return value alone and adds no message.
  EXPECT_FALSE(od::read_config(dir.file("XYBOR.CFG"), c, nullptr, messages));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(c.log_file, "DOOR.LOG");
  EXPECT_EQ(c.inactivity, 300);
  EXPECT_FALSE(c.remote_utf8);
}

TEST(Config, BadValuesNameFileAndLineAndKeepTheDefault) {
  struct Case {
    const char* line;
    const char* says;
  };
  // The "using" part names the value that stays in force, which is not necessarily the default:
  // Node 2 has been read by the time "Node x1" fails, so 2 is kept.
  const Case cases[] = {
      {"InactivityTimeout soon", "InactivityTimeout needs a number of seconds, not \"soon\"; using 300"},
      {"InactivityTimeout -5", "using 300"},
      {"MaximumDoorTime 99999", "using 0"},
      {"Node x1", "Node needs a node number, not \"x1\"; using 2"},  // the earlier line stays
      {"LocalMode perhaps", "LocalMode needs Yes or No"},
      {"RemoteCharset latin1", "RemoteCharset needs CP437 or UTF-8"},
      {"MaximumDropFileAge soon", "MaximumDropFileAge needs a number of minutes, not \"soon\"; using 5"},
      {"DropFileType PCBOARD.SYS", "DropFileType needs DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, SFDOORS.DAT, "
                                   "CALLINFO.BBS, EXITINFO.BBS or Any, not \"PCBOARD.SYS\"; using Any"},
      {"Frobnicate 3", "unknown keyword \"Frobnicate\""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("X.CFG", std::string("; first\nNode 2\n") + c.line + "\n");
    od::Config config;
    std::vector<std::string> messages;
    od::read_config(dir.file("X.CFG"), config, nullptr, messages);
    // Must be an ASSERT, as messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u) << c.line;
    EXPECT_NE(messages[0].find(dir.file("X.CFG") + " line 3: "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.says), std::string::npos) << messages[0];
    EXPECT_EQ(config.inactivity, 300);
    EXPECT_FALSE(config.local_mode);
    EXPECT_FALSE(config.remote_utf8);
    EXPECT_EQ(config.drop_file_type, "");
    EXPECT_EQ(config.drop_file_max_age, 5);
  }
}

TEST(Config, TheProgramTakesItsOwnKeywords) {
  TempDir dir;
  dir.write("XYBOR.CFG", "Tester Chief Tester\nTester Second One\nNode 1\nOther x\n");
  // The list outlives a test, so entries from an earlier run in the same process would break the
  // comparison.
  g_custom.clear();
  od::Config c;
  std::vector<std::string> messages;
  od::read_config(dir.file("XYBOR.CFG"), c, custom, messages);
  EXPECT_EQ(g_custom, (std::vector<std::string>{"Chief Tester", "Second One"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("line 4: unknown keyword \"Other\""), std::string::npos);
}

// A damaged file must not flood the log on every call: values are quoted
// cut, and a file's bad lines past the first few are counted in one line.
TEST(Config, ADamagedFileGivesAFewShortMessages) {
  struct Case {
    std::string text;
    size_t messages;
    const char* last_says;
  };
  const Case cases[] = {
      {"SysopName Sam\nInactivityTimeout " + std::string(1 << 20, '9') + "\n", 1,
       "InactivityTimeout needs a number of seconds, not \"9999"},
      {"Zap" + std::string(1 << 20, 'p') + " 1\n", 1, "(1048579 characters); line ignored"},
      {std::string(100000, '\n'), 0, ""},
      {[] {
         std::string t;
         for (int i = 0; i < 100000; ++i) t += "Bogus" + std::to_string(i) + " x\n";
         return t;
       }(),
       od::kConfigMessagesMax + 1, "X.CFG: 99995 more lines could not be used and are not listed"},
      {"Bogus1 x\nBogus2 y\nBogus3 z\nBogus4 z\nBogus5 z\nLocalMode maybe\n", od::kConfigMessagesMax + 1,
       "X.CFG: 1 more line could not be used and is not listed"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    od::Config config;
    std::vector<std::string> messages;
    od::read_config_text("X.CFG", in, config, nullptr, messages);
    ASSERT_EQ(messages.size(), c.messages) << c.last_says;
    // Holds for each message, including those about a megabyte-long value or keyword, so the
    // quoting has to cut them.
    for (const std::string& m : messages) EXPECT_LT(m.size(), 200u) << m.substr(0, 200);
    // The blank-line case expects no messages, and back() on an empty vector is undefined.
    if (c.messages) {
      EXPECT_NE(messages.back().find(c.last_says), std::string::npos) << messages.back();
    }
  }
}

}  // namespace
