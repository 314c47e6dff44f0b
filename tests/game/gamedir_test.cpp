// The game plays only in a complete game directory: a file its build made
// that is missing ends every mode at once, naming the file, before any table
// is opened or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// A file that does not exist reads as an empty string. Binary mode keeps the bytes exact for
// comparing tables.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Missing {
  const char* name;
  std::vector<std::string> removed;
  std::vector<std::string> args;
  const char* says;
};

class AnIncompleteDirectory : public ::testing::TestWithParam<Missing> {};

TEST_P(AnIncompleteDirectory, IsRefusedNamingWhatIsMissing) {
  const Missing& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Annie", {{"p_gleckles", "777"}});
  for (const std::string& f : c.removed) std::filesystem::remove(dir.file(f));
  // Taken after the agent is added and before the program starts, so the comparison at the end
  // shows a change made by the program.
  const std::string players = slurp(dir.file("PLAYERS.DBF"));
  PtyProgram game(game_fixture::program(dir, c.args));
  // A refusal exits with 3, where quitting from the map exits with 10.
  EXPECT_EQ(game.wait_exit(), 3);
  // canonical resolves symbolic links, such as a linked temporary folder, because the expected
  // message names the resolved path.
  const std::string says =
      "the game directory " + std::filesystem::canonical(dir.path()).string() + " is not complete: " + c.says;
  EXPECT_NE(game.output().find(says), std::string::npos) << game.output();
  EXPECT_NE(slurp(dir.file("DOOR.LOG")).find(says), std::string::npos) << slurp(dir.file("DOOR.LOG"));
  EXPECT_EQ(slurp(dir.file("PLAYERS.DBF")), players) << "the agents' table was touched";
}

// The expected text names NEWS.CDX before NEWS.DBF though they are removed the other way round, so
// the message does not follow the order of removal.
INSTANTIATE_TEST_SUITE_P(
    GameDirectory, AnIncompleteDirectory,
    ::testing::Values(Missing{"AScreen", {"HELP.TXT"}, {"local", "Anna Berg"}, "HELP.TXT is missing"},
                      Missing{"ATableOfTheMaintenanceRun", {"NEWS.DBF", "NEWS.CDX"}, {"maint"},
                              "NEWS.CDX, NEWS.DBF are missing"},
                      Missing{"TheList", {"XYBOR.LST"}, {"local"}, "XYBOR.LST (the list of its files) is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
