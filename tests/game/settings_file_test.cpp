// The commented XYBOR.CFG that xybor-data puts into a game directory: it
// names every keyword the game, its door kit and the server read, once, each
// with its default, and the game reads it without a word in DOOR.LOG, as it
// stands and with its examples taken in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/door/config.h"
#include "serve/settings.h"
#include "share/tester.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/temp_dir.h"
#include "tools/xybor_data/config_file.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;
using xybor::content::config_file_text;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every keyword a reader of the file takes: the kit's, the server's and the
// game's own.
std::vector<std::string> every_keyword() {
  std::vector<std::string> all;
  for (const char* k : od::config_keywords()) all.push_back(k);
  for (const char* k : serve::server_keywords()) all.push_back(k);
  all.push_back("Tester");
  all.push_back("BoardTags");
  return all;
}

bool is_keyword(const std::string& word) {
  for (const std::string& k : every_keyword())
    if (k == word) return true;
  return false;
}

// The text with each commented-out setting ("; Keyword value") taken in.
std::string with_examples(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  static const std::regex example("^; ([A-Za-z]+)( .*)?$");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, example) && is_keyword(m[1].str())) line = line.substr(2);
    out += line + "\n";
  }
  return out;
}

// What the game's door kit and the server make of a text.
struct Read {
  od::Config kit;
  serve::Settings server;
  int testers = 0;
  std::vector<std::string> messages;
};

Read read_both(const std::string& text) {
  Read r;
  fixture::TempDir dir("settings");
  dir.write("XYBOR.CFG", text);
  tester_clear();
  tester_config_others([](const char* keyword) { return serve::is_server_keyword(keyword); });
  std::istringstream in(text);
  od::read_config_text("XYBOR.CFG", in, r.kit, tester_config, r.messages);
  r.testers = tester_count();
  tester_config_others(nullptr);
  tester_clear();
  serve::read_settings(dir.file("XYBOR.CFG"), r.server, r.messages);
  return r;
}

TEST(ShippedSettings, NameEveryKeywordOnce) {
  const std::string text = config_file_text();
  for (const std::string& k : every_keyword()) {
    SCOPED_TRACE(k);
    const std::regex setting("^(; )?" + k + "( .*)?$");
    std::istringstream in(text);
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += std::regex_match(line, setting) ? 1 : 0;
    EXPECT_EQ(lines, 1) << "lines that set " << k;
  }
}

TEST(ShippedSettings, HoldTheDefaultsAndReadWithoutAWord) {
  const Read shipped = read_both(config_file_text());
  EXPECT_TRUE(shipped.messages.empty()) << shipped.messages.front();
  EXPECT_TRUE(shipped.kit == od::Config{}) << "a setting is not its default";
  EXPECT_TRUE(shipped.server == serve::Settings{}) << "a server setting is not its default";
  EXPECT_EQ(shipped.testers, 0);
  EXPECT_EQ(shipped.kit.inactivity, 300);

  const Read examples = read_both(with_examples(config_file_text()));
  EXPECT_TRUE(examples.messages.empty()) << examples.messages.front();
  EXPECT_EQ(examples.testers, 1);
  EXPECT_FALSE(examples.kit.sysop_console.empty()) << "the examples were not taken in";
}

// The lists the test above goes by are the readers' own: every keyword on
// them is read, and one that is not on them is not.
TEST(ShippedSettings, TheKeywordListsAreWhatTheReadersTake) {
  for (const char* k : od::config_keywords()) {
    od::Config c;
    std::string error;
    EXPECT_TRUE(od::apply_config_keyword(c, k, "1", error)) << k;
  }
  for (const char* k : serve::server_keywords()) {
    serve::Settings s;
    std::string error;
    EXPECT_TRUE(serve::apply_setting(s, k, "1", error)) << k;
  }
  od::Config c;
  serve::Settings s;
  std::string error;
  EXPECT_FALSE(od::apply_config_keyword(c, "Nodes", "1", error));
  EXPECT_FALSE(serve::apply_setting(s, "ServePort", "1", error));
}

// The program itself, in a directory xybor-data built: the shipped file and
// the server's settings in it leave DOOR.LOG without a word about them; a
// keyword nobody reads is named with its line.
TEST(ShippedSettings, TheGameReadsThemWithoutAWordInTheLog) {
  struct Case {
    const char* name;
    const char* added;  // appended to the shipped file
    const char* logged;  // "": no line about XYBOR.CFG
  };
  const Case cases[] = {
      {"as shipped", "", ""},
      {"server settings changed", "ServeNodes 8\nWebPort Off\n", ""},
      {"a keyword nobody reads", "ServeNode 8\n", "unknown keyword \"ServeNode\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameDir dir;
    ASSERT_TRUE(dir.ok()) << dir.error();
    ASSERT_EQ(slurp(dir.file("XYBOR.CFG")), config_file_text());
    dir.write("XYBOR.CFG", config_file_text() + c.added);
    PtyProgram game(game_fixture::maint_run(dir));
    EXPECT_EQ(game.wait_exit(), 0) << game.output();
    const std::string log = slurp(dir.file("DOOR.LOG"));
    if (*c.logged) {
      EXPECT_NE(log.find("XYBOR.CFG line"), std::string::npos) << log;
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("XYBOR.CFG"), std::string::npos) << log;
    }
  }
}

// The game plays without the file: it is not on the directory's list.
TEST(ShippedSettings, ADirectoryWithoutThemIsComplete) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  std::filesystem::remove(dir.file("XYBOR.CFG"));
  PtyProgram game(game_fixture::maint_run(dir));
  EXPECT_EQ(game.wait_exit(), 0) << game.output();
}

}  // namespace
