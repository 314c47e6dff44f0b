// The game plays only in a complete game directory: a file its build made
// that is missing, or a damaged table the game only reads, ends every mode at
// once, naming the file, before any table is opened or written. A damaged
// agents' table is mended and said to be, and play goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixture/game_dir.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

// Reads in binary so that tables compare byte for byte. A file that cannot be opened gives an
// empty string, so a search in an absent log fails its expectation and does not throw.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One case: the files deleted from a complete directory, the command line to start, and the end of
// the message expected. The name becomes part of the test's name, so it holds letters and digits
// only.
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
  // Gives the agents' table a record of its own, so that the comparison at the end covers real
  // contents.
  game_fixture::add_agent(dir, "Anna Berg", "Annie", {{"p_gleckles", "777"}});
  for (const std::string& f : c.removed) std::filesystem::remove(dir.file(f));
  // Taken after the removal and before the start, so a difference later can come only from the
  // program's run.
  const std::string players = slurp(dir.file("PLAYERS.DBF"));
  PtyProgram game(game_fixture::program(dir, c.args));
  // Waiting for the exit comes first: the output and the log are complete only once the program
  // has ended.
  EXPECT_EQ(game.wait_exit(), 3);
  // The message is expected to name the resolved path, so the test resolves its own path too; a
  // temporary folder reached through a symbolic link would not match otherwise.
  const std::string says =
      "the game directory " + std::filesystem::canonical(dir.path()).string() + " is not complete: " + c.says;
  EXPECT_NE(game.output().find(says), std::string::npos) << game.output();
  EXPECT_NE(slurp(dir.file("DOOR.LOG")).find(says), std::string::npos) << slurp(dir.file("DOOR.LOG"));
  EXPECT_EQ(slurp(dir.file("PLAYERS.DBF")), players) << "the agents' table was touched";
}

INSTANTIATE_TEST_SUITE_P(
    GameDirectory, AnIncompleteDirectory,
    ::testing::Values(Missing{"AScreen", {"HELP.TXT"}, {"local", "Anna Berg"}, "HELP.TXT is missing"},
                      Missing{"ATableOfTheMaintenanceRun", {"NEWS.DBF", "NEWS.CDX"}, {"maint"},
                              "NEWS.CDX, NEWS.DBF are missing"},
                      Missing{"TheList", {"XYBOR.LST"}, {"local"}, "XYBOR.LST (the list of its files) is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// The header and record lengths of a DBF.
struct Shape {
  size_t header = 0, record = 0;
};
// A DBF header holds both lengths as 16-bit numbers, low byte first: the header's at offset 8, a
// record's at offset 10. Bytes 0x41 0x01 give 0x0141, which is 321. The cast to unsigned char
// keeps bytes above 127 from turning negative. The file must have at least 12 bytes, as there is
// no check here.
Shape shape_of(const std::string& dbf) {
  const std::string b = slurp(dbf);
  auto u = [&](size_t i) { return size_t(static_cast<unsigned char>(b[i])); };
  return {u(8) | u(9) << 8, u(10) | u(11) << 8};
}

// One way to damage a table. The function gets the file's path and the shape, so that a cut can be
// placed at an exact record.
struct Damaged {
  const char* name;
  const char* file;
  std::function<void(const std::string& path, const Shape&)> damage;
  std::vector<std::string> args;
  const char* says;
};

void PrintTo(const Damaged& d, std::ostream* os) { *os << d.name; }

class ADamagedContentTable : public ::testing::TestWithParam<Damaged> {};

TEST_P(ADamagedContentTable, IsRefusedNamingTheFileTheDamageAndTheRemedy) {
  const Damaged& c = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  game_fixture::add_agent(dir, "Anna Berg", "Annie", {{"p_gleckles", "777"}});
  // The shape is an argument and so is read before the damage is done. For an index file its
  // numbers mean nothing, and the STORE.CDX case ignores them.
  c.damage(dir.file(c.file), shape_of(dir.file(c.file)));
  const std::string players = slurp(dir.file("PLAYERS.DBF"));
  PtyProgram game(game_fixture::program(dir, c.args));
  EXPECT_EQ(game.wait_exit(), 3);
  const std::string log = slurp(dir.file("DOOR.LOG"));
  // Three phrases must stand both on the console and in the log: the directory with the damage,
  // where a good copy comes from, and the command that checks the table. The last one names the
  // DBF even for a damaged index: STORE.CDX gives "xbase-check STORE.DBF".
  for (const std::string& says :
       {"the game directory " + std::filesystem::canonical(dir.path()).string() + " holds a damaged table: " + c.says,
        std::string("from a fresh build (xybor-data build NEWDIR)"),
        "xbase-check " + std::filesystem::path(c.file).stem().string() + ".DBF"}) {
    EXPECT_NE(game.output().find(says), std::string::npos) << game.output();
    EXPECT_NE(log.find(says), std::string::npos) << log;
  }
  EXPECT_EQ(slurp(dir.file("PLAYERS.DBF")), players) << "the agents' table was touched";
}

INSTANTIATE_TEST_SUITE_P(
    GameDirectory, ADamagedContentTable,
    ::testing::Values(
        Damaged{"TextsCutInARecord", "TALK.DBF",
                [](const std::string& path, const Shape& s) {
                  // Leaves the header, 40 whole records and 5 bytes, so record 41 is the one cut
                  // short. The expected text stops before the record's length, which the test does
                  // not fix.
                  std::filesystem::resize_file(path, s.header + 40 * s.record + 5);
                },
                {"local", "Anna Berg"}, "TALK.DBF: record 41 is cut short (5 of its "},
        Damaged{"GoodsIndexCutShort", "STORE.CDX",
                [](const std::string& path, const Shape&) { std::filesystem::resize_file(path, 1000); },
                {"local", "Anna Berg"}, "STORE.CDX: "},
        Damaged{"ZonesCutToHalf", "ZONE.DBF",
                [](const std::string& path, const Shape&) {
                  // Only the file shrinks; its header goes on counting 864 records, and that
                  // disagreement is what must be noticed.
                  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
                },
                {"sysop"}, "ZONE.DBF: the header counts 864 records, the file holds "},
        Damaged{"MissionsCountingNoRecord", "MISSION.DBF",
                [](const std::string& path, const Shape&) {
                  // Opening for both reading and writing keeps the contents, where writing alone
                  // would empty the file. The record count is the four bytes at offset 4; the
                  // explicit length is needed because the literal starts with a zero byte.
                  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                  f.seekp(4);
                  f.write("\0\0\0\0", 4);
                },
                {"maint"}, "MISSION.DBF: the header counts 0 records, the file holds "}),
    [](const auto& info) { return std::string(info.param.name); });

// PLAYERS.DBF cut inside its third record: the two whole agents play on,
// and the cut one is named, on the console and in the log, by every mode
// that opens the table for writing.
class ACutAgentsTable : public ::testing::TestWithParam<const char*> {};

TEST_P(ACutAgentsTable, KeepsEveryWholeAgentAndSaysWhichWasCut) {
  const std::string mode = GetParam();
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  for (const char* name : {"Anna Berg", "Bob Cole", "Cid Dunn"})
    game_fixture::add_agent(dir, name, std::string(name).substr(0, 4));
  const std::string dbf = dir.file("PLAYERS.DBF");
  const Shape s = shape_of(dbf);
  // Both the shape and the full contents are taken before the cut, since the piece put aside is
  // later compared with these bytes.
  const std::string before = slurp(dbf);
  // Keeps two whole records and the first 30 bytes of the third, the 30 that the message must
  // report.
  std::filesystem::resize_file(dbf, s.header + 2 * s.record + 30);
  PtyProgram game(mode == "maint" ? game_fixture::maint_run(dir) : game_fixture::local_play(dir, "Anna Berg"));
  if (mode == "maint") {
    // A maintenance run ends with 0, while play left with Q ends with 10.
    EXPECT_EQ(game.wait_exit(), 0);
  } else {
    ASSERT_TRUE(game_fixture::known_agent(game)) << game.last_failure();
    game.type("Q");
    EXPECT_EQ(game.wait_exit(), 10);
  }
  EXPECT_NE(game.output().find("PLAYERS.DBF: record 3 was cut short (30 of its " + std::to_string(s.record) +
                               " bytes): the 2 whole records are kept, the piece of record 3 is put aside in "
                               "PLAYERS.CUT"),
            std::string::npos)
      << game.output();
  const std::string log = slurp(dir.file("DOOR.LOG"));
  EXPECT_NE(log.find("PLAYERS.DBF: record 3 was cut short (30 of its"), std::string::npos) << log;
  std::vector<std::string> names;
  // The reading includes deleted records, so two names here mean that the third record is gone and
  // not merely marked deleted.
  for (const auto& a : game_fixture::read_agents(dir)) names.push_back(a.text("p_name"));
  EXPECT_EQ(names, (std::vector<std::string>{"Anna Berg", "Bob Cole"}));
  // The piece put aside must be exactly the 30 bytes left of record 3, with nothing added.
  EXPECT_EQ(slurp(dir.file("PLAYERS.CUT")), before.substr(s.header + 2 * s.record, 30));
}

INSTANTIATE_TEST_SUITE_P(GameDirectory, ACutAgentsTable, ::testing::Values("local", "maint"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
