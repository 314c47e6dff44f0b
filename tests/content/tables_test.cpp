// xybor-data build: the tables read back through the table store with the
// fields and tags of the schema, python3-dbf reads them too, the build is
// the same bytes every time, and broken content builds nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <set>

#include "platform/table/d4.h"
#include "share/manifest.h"
#include "tests/content/fixture.h"
#include "tools/xybor_data/config_file.h"
#include "tools/xybor_data/writer.h"

namespace xybor::content::testing {
namespace {

// The outcome of one shell command: its exit code, or -1 when it could not be started or did not
// exit normally, and what it wrote to stdout and stderr together.
struct Result {
  int status;
  std::string output;
};

// The redirection is added at the end, so in a list such as "umask 000 && exec ..." it applies to
// the last command. The pipe is read to its end before pclose waits, since a program with more
// output than the pipe holds would otherwise block for good.
Result run(const std::string& command) {
  Result r{-1, {}};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Single quotes make the shell take blanks and special characters in the path as they are. The
// path must hold no single quote itself, as that would end the quoting.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// One build serves all tests of this fixture, so they must leave the game directory as it is: some
// of them walk it and compare the files they find. Tests that change a game directory make their
// own build under BuildProgram.
class BuiltGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir("game");
    // The status is kept rather than asserted here; each test of the fixture first asserts that it
    // is 0 and shows the output if it is not.
    build_ = new Result(run(std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(dir_->path() / "game")));
    content_ = new Content;
    Diags diags;
    // The same content loaded in this process supplies the values the tests expect of the built
    // tables.
    load_and_check(XYBOR_CONTENT_DIR, *content_, diags);
  }
  static void TearDownTestSuite() {
    delete content_;
    delete build_;
    delete dir_;
  }
  static fs::path game() { return dir_->path() / "game"; }
  static const Content& content() { return *content_; }
  static const Result& build() { return *build_; }

 private:
  static TempDir* dir_;
  static Result* build_;
  static Content* content_;
};
// Pointers rather than objects, so nothing is built at program start; a run that selects no test
// of this fixture does without the build.
TempDir* BuiltGame::dir_ = nullptr;
Result* BuiltGame::build_ = nullptr;
Content* BuiltGame::content_ = nullptr;

// The cast to unsigned char is needed because std::toupper is undefined for negative values, which
// a plain char above 127 may have.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Holds one table open for reading as long as the object lives. When the open fails data() is null
// and error() has the text, so tests assert data() before they use it. Pointers from data() and
// its fields must not outlive the object.
class Opened {
 public:
  Opened(const fs::path& game, const std::string& name) {
    d4init(&code_);
    // Set between d4init, which prepares the structure, and d4open, so that the table is already
    // opened under it.
    code_.read_only = 1;
    data_ = d4open(&code_, (game / name).string().c_str());
  }
  ~Opened() {
    d4close_all(&code_);
    d4init_undo(&code_);
  }
  DATA4* data() const { return data_; }
  const char* error() { return e4text_last(&code_); }

 private:
  CODE4 code_;
  DATA4* data_ = nullptr;
};

TEST_F(BuiltGame, BuildSucceedsWithUpperCaseFiles) {
  ASSERT_EQ(build().status, 0) << build().output;
  for (const auto& t : content().schema.tables) {
    EXPECT_TRUE(fs::exists(game() / (upper(t.name) + ".DBF"))) << t.name;
    // Comparing with the schema checks both ways: a table with tags must have an index file and
    // one without must have none. The memo file below follows the same rule.
    EXPECT_EQ(fs::exists(game() / (upper(t.name) + ".CDX")), !t.tags.empty()) << t.name;
    EXPECT_EQ(fs::exists(game() / (upper(t.name) + ".FPT")), t.has_memo()) << t.name;
  }
  for (const char* screen : {"SPARKY.ANS", "STARDUST.ANS", "HELP.TXT", "DRMAP.ANS", "VENUS0.ANS", "ORLETA.ANS",
                             "WHATNEW.TXT", "LAB.TXT", "ADVER1.TXT", "BRIEF.TXT"})
    EXPECT_TRUE(fs::exists(game() / screen)) << screen;
}

TEST_F(BuiltGame, EveryTableReadsBackWithItsFieldsAndTags) {
  ASSERT_EQ(build().status, 0) << build().output;
  // The sizes of the tables whose record count is fixed; zone and mission have one record for each
  // cell of a grid, for a mission 10 rows of 48 = 480. Tables not named here have their fields and
  // tags checked but not their count.
  const std::map<std::string, long> records{
      {"players", 0}, {"maint", 1}, {"zone", 864}, {"mission", 480}, {"message", 0}, {"news", 0},
      {"phone", 0}, {"destroys", 0}};
  for (const auto& t : content().schema.tables) {
    SCOPED_TRACE(t.name);
    Opened table(game(), t.name);  // lower case, as the game names it
    ASSERT_NE(table.data(), nullptr) << table.error();
    ASSERT_EQ(d4num_fields(table.data()), static_cast<int>(t.fields.size()));
    for (size_t j = 0; j < t.fields.size(); ++j) {
      // d4field_j counts fields from 1 while the schema's vector starts at 0.
      FIELD4* f = d4field_j(table.data(), static_cast<int>(j) + 1);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(upper(f4name(f)), upper(t.fields[j].name));
      EXPECT_EQ(f4type(f), t.fields[j].type) << t.fields[j].name;
      EXPECT_EQ(f4len(f), t.fields[j].length) << t.fields[j].name;
      EXPECT_NE(d4field(table.data(), t.fields[j].name.c_str()), nullptr) << t.fields[j].name;
    }
    int tags = 0;
    // A null tag asks for the first one, and null comes back after the last. With the count equal
    // and each schema tag found by name below, the index has no tag the schema lacks.
    for (TAG4* tag = d4tag_next(table.data(), nullptr); tag; tag = d4tag_next(table.data(), tag)) ++tags;
    EXPECT_EQ(tags, static_cast<int>(t.tags.size()));
    for (const auto& tag : t.tags) EXPECT_NE(d4tag(table.data(), tag.name.c_str()), nullptr) << tag.name;
    auto it = records.find(t.name);
    if (it != records.end()) {
      EXPECT_EQ(d4reccount(table.data()), it->second);
    }
  }
}

TEST_F(BuiltGame, TextsAreFoundByNumberWithTheirLinesInOrder) {
  ASSERT_EQ(build().status, 0) << build().output;
  Opened talk(game(), "talk");
  ASSERT_NE(talk.data(), nullptr) << talk.error();
  // Both the seek and the skips after it follow the selected tag. Without it d4seek_double would
  // have no key to search, and d4skip would go by record number instead of by text number.
  d4tag_select(talk.data(), d4tag(talk.data(), "t_number"));
  FIELD4* number = d4field(talk.data(), "t_number");
  FIELD4* line = d4field(talk.data(), "t_talk");
  long lines = 0;
  for (const auto& text : content().talk.texts) {
    lines += static_cast<long>(text.lines.size());
    d4top(talk.data());
    // The seek must land on the first line of the text, not on just some record with its number,
    // because the loop below compares the lines from there in order.
    ASSERT_EQ(d4seek_double(talk.data(), text.number), 0) << "text " << text.number;
    for (const auto& expected : text.lines) {
      ASSERT_FALSE(d4eof(talk.data())) << "text " << text.number;
      EXPECT_EQ(f4int(number), text.number);
      // A character field comes back padded with blanks to its full width, so blanks at the end
      // are cut from both sides before they are compared.
      std::string got = f4str(line);
      while (!got.empty() && got.back() == ' ') got.pop_back();
      std::string want = expected;
      while (!want.empty() && want.back() == ' ') want.pop_back();
      EXPECT_EQ(got, want) << "text " << text.number;
      d4skip(talk.data(), 1);
    }
    // The record after the last expected line must belong to another text. The last text of the
    // tag has nothing after it, hence the test for the end of the table.
    if (!d4eof(talk.data())) {
      EXPECT_NE(f4int(number), text.number) << "text " << text.number << " has extra lines";
    }
  }
  // The total catches records under a number the content does not have, which the seeks above
  // would never visit.
  EXPECT_EQ(d4reccount(talk.data()), lines);
}

TEST_F(BuiltGame, ZoneAndCenterCellsAreTheLayouts) {
  ASSERT_EQ(build().status, 0) << build().output;
  Opened zone(game(), "zone");
  ASSERT_NE(zone.data(), nullptr) << zone.error();
  // One more than the number of zones, so that the zone number is the index; entry 0 stays null
  // and is not read.
  std::vector<FIELD4*> fields(kZones + 1);
  for (int z = 1; z <= kZones; ++z) fields[z] = d4field(zone.data(), ("zone" + std::to_string(z)).c_str());
  // No tag is selected, so the walk goes by record number: record 1 holds cell 0 of all zones,
  // record 2 cell 1, and so on, with one field for each zone.
  d4top(zone.data());
  for (int cell = 0; cell < kZoneCells; ++cell) {
    ASSERT_FALSE(d4eof(zone.data()));
    for (int z = 1; z <= kZones; ++z)
      ASSERT_EQ(f4str(fields[z])[0], content().world.zones[z].cells[cell]) << "zone " << z << " cell " << cell;
    d4skip(zone.data(), 1);
  }
  Opened mission(game(), "mission");
  ASSERT_NE(mission.data(), nullptr) << mission.error();
  // The number at the end of a mission field's name is that of the layout it holds; layout 0 is
  // the center.
  FIELD4* glyph = d4field(mission.data(), "mitem0");
  FIELD4* room = d4field(mission.data(), "mroom_id0");
  const Layout* center = content().missions.find(0);
  ASSERT_NE(center, nullptr);
  d4top(mission.data());
  for (int cell = 0; cell < kMissionRecords; ++cell) {
    ASSERT_EQ(f4str(glyph)[0], center->glyphs[cell]) << "center cell " << cell;
    ASSERT_EQ(f4str(room)[0], center->rooms[cell]) << "center cell " << cell;
    d4skip(mission.data(), 1);
  }
}

TEST_F(BuiltGame, MaintShipsTheLongGame) {
  ASSERT_EQ(build().status, 0) << build().output;
  Opened maint(game(), "maint");
  ASSERT_NE(maint.data(), nullptr) << maint.error();
  // Fields show the current record, so the table is put on its single record before they are read.
  d4top(maint.data());
  EXPECT_EQ(f4int(d4field(maint.data(), "m_flag1b")), 2);
  EXPECT_GE(f4int(d4field(maint.data(), "m_year")), 2024);
}

// The rankings walk the p_exper tag from its first key, the destroyers roll
// the d_exper tag: the most experienced agent must come first in both.
TEST(BuildProgram, ListsByExperienceShowTheMostExperiencedFirst) {
  // This test appends agents, so it builds a directory of its own instead of using the shared one.
  TempDir dir("ranks");
  const fs::path game = dir.path() / "game";
  const Result built = run(std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(game));
  ASSERT_EQ(built.status, 0) << built.output;
  struct Case { const char* table; const char* alias; const char* exper; };
  for (const Case& c : {Case{"players", "p_alias", "p_exper"}, Case{"destroys", "d_alias", "d_exper"}}) {
    SCOPED_TRACE(c.table);
    CODE4 code;
    d4init(&code);
    DATA4* data = d4open(&code, (game / c.table).string().c_str());
    ASSERT_NE(data, nullptr) << e4text_last(&code);
    FIELD4* alias = d4field(data, c.alias);
    FIELD4* exper = d4field(data, c.exper);
    // The map hands out its names in alphabetical order, so the records are written as 500, 5, 50.
    // Neither that order nor its reverse is the expected 500, 50, 5, so the list can come out
    // right only through the tag.
    for (const auto& [name, points] : std::map<std::string, long>{{"Mid", 50}, {"Low", 5}, {"High", 500}}) {
      ASSERT_EQ(d4append_start(data, 0), 0);
      // Clears the record buffer, so that the fields not assigned here are blank and hold nothing
      // of the record before.
      d4blank(data);
      f4assign(alias, name.c_str());
      f4assign_long(exper, points);
      ASSERT_EQ(d4append(data), 0);
    }
    d4flush(data);
    d4tag_select(data, d4tag(data, c.exper));
    std::vector<long> order;
    // Testing rc as well as the end of the table stops the walk on an error, which might otherwise
    // go on without end.
    for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1)) order.push_back(f4long(exper));
    EXPECT_EQ(order, (std::vector<long>{500, 50, 5}));
    d4close_all(&code);
    d4init_undo(&code);
  }
}

TEST_F(BuiltGame, Python3DbfReadsEveryTable) {
  ASSERT_EQ(build().status, 0) << build().output;
  if (run("/usr/bin/python3 -c 'import dbf'").status != 0) GTEST_SKIP() << "python3-dbf is not installed";
  // The script reads each field of each record, not just the headers: a value the library cannot
  // decode raises an exception, and Python then exits with a status other than 0. For each table
  // it prints the file name, the number of fields and the number of records.
  const std::string script =
      "import dbf, glob, os, sys\n"
      "for f in sorted(glob.glob(os.path.join(sys.argv[1], '*.DBF'))):\n"
      "    t = dbf.Table(f)\n"
      "    t.open(dbf.READ_ONLY)\n"
      "    n = 0\n"
      "    for r in t:\n"
      "        [r[k] for k in t.field_names]\n"
      "        n += 1\n"
      "    print(os.path.basename(f), len(t.field_names), n)\n"
      "    t.close()\n";
  // Put beside the game directory, not in it, because other tests of the fixture compare the files
  // found there with the list of built files or with a second build.
  write_file(game().parent_path() / "read.py", script);
  const Result r = run("/usr/bin/python3 " + quoted(game().parent_path() / "read.py") + " " + quoted(game()));
  ASSERT_EQ(r.status, 0) << r.output;
  for (const auto& t : content().schema.tables) {
    long count = 0;
    if (t.name == "zone") {
      count = 864;
    } else if (t.name == "mission") {
      count = 480;
    } else if (t.name == "maint") {
      count = 1;
    } else if (t.name == "talk") {
      // The talk table has one record for each line of a text, not one for each text.
      for (const auto& text : content().talk.texts) count += static_cast<long>(text.lines.size());
    } else {
      // The script has still read these tables to the end; just their counts are not compared.
      continue;
    }
    const std::string want = upper(t.name) + ".DBF " + std::to_string(t.fields.size()) + " " + std::to_string(count);
    EXPECT_NE(r.output.find(want), std::string::npos) << want << " in\n" << r.output;
  }
}

TEST_F(BuiltGame, TwoBuildsAreTheSameBytes) {
  ASSERT_EQ(build().status, 0) << build().output;
  TempDir again("again");
  const Result second = run(std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(again.path()));
  ASSERT_EQ(second.status, 0) << second.output;
  int files = 0;
  for (const auto& e : fs::directory_iterator(game())) {
    ++files;
    EXPECT_EQ(read_file(e.path()), read_file(again.path() / e.path().filename())) << e.path().filename();
  }
  // Without this an empty directory would pass, since the loop above would have compared nothing.
  EXPECT_GT(files, 20);
  // The tables carry the release date of the shipped maint record, not the
  // day of the build, so a build on another day gives the same bytes too.
  for (const auto& t : content().schema.tables) {
    const std::string header = read_file(game() / (upper(t.name) + ".DBF")).substr(0, 4);
    ASSERT_EQ(header.size(), 4u);
    // Bytes 1 to 3 of a DBF header are the date of the last update: the year less 1900, which
    // gives 124 here, then the month and the day.
    EXPECT_EQ(static_cast<unsigned char>(header[1]), 2024 - 1900) << t.name;
    EXPECT_EQ(static_cast<unsigned char>(header[2]), 6) << t.name;
    EXPECT_EQ(static_cast<unsigned char>(header[3]), 1) << t.name;
  }
}

TEST(BuildProgram, BrokenContentBuildsNothing) {
  ContentCopy copy;
  // A single cell the rules refuse; row 4 and column 50 must come back in the message as ":4:50: "
  // after the path of the file in the copy.
  copy.set_cell(zone_path(1), 4, 50, "■");
  TempDir out("out");
  const Result r = run(std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(out.path() / "game") + " --content " +
                    quoted(copy.path()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find(copy.file(zone_path(1)).string() + ":4:50: "), std::string::npos) << r.output;
  // Not even an empty directory may be left behind when the content is refused.
  EXPECT_FALSE(fs::exists(out.path() / "game"));
}

// The exit codes the program keeps apart: 0 for success, 1 for faults in the content, 2 for a
// command line it does not understand. A build that refuses to replace a directory also ends with
// 2.
TEST(BuildProgram, CheckAndUsage) {
  EXPECT_EQ(run(std::string(XYBOR_DATA_PROGRAM) + " check").status, 0);
  EXPECT_EQ(run(std::string(XYBOR_DATA_PROGRAM) + " frobnicate").status, 2);
  EXPECT_EQ(run(std::string(XYBOR_DATA_PROGRAM)).status, 2);
}

// Every file of a directory by name, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  // Two snapshots are equal only if the same names hold the same bytes, so a file added, removed
  // or altered shows up. Folders inside the directory are not entered.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename().string()] = read_file(e.path());
  return files;
}

// No build folder is left beside the directory or in it.
void expect_no_build_folders(const fs::path& dir) {
  for (const fs::path& where : {dir, dir.parent_path()})
    for (const auto& e : fs::directory_iterator(where))
      EXPECT_EQ(e.path().filename().string().find("xybor-build"), std::string::npos) << e.path();
}

TEST(BuildProgram, RebuildReplacesAnOlderGameDirectoryKeepingTheSysopsFiles) {
  TempDir out("rebuild");
  const fs::path game = out.path() / "game";
  const std::string build = std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(game);
  ASSERT_EQ(run(build).status, 0);
  const std::string first = read_file(game / "ZONE.DBF");
  write_file(game / "XYBOR.CFG", "Node 3\n");
  // Any text that differs from a real table will do: getting the first build's bytes back proves
  // that the file was written again. The players table is left alone and empty, so the rebuild
  // needs no --replace.
  write_file(game / "ZONE.DBF", "an older zone table");
  fs::create_directories(game / "node1");
  write_file(game / "node1" / "DOOR.SYS", "drop");
  const Result again = run(build);
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(read_file(game / "ZONE.DBF"), first);
  EXPECT_EQ(read_file(game / "XYBOR.CFG"), "Node 3\n");
  EXPECT_EQ(read_file(game / "node1" / "DOOR.SYS"), "drop");
  expect_no_build_folders(game);
}

// The commented settings file: made where the directory has none, the
// sysop's own kept as it is, and never on the list of the built files.
TEST(BuildProgram, MakesTheSettingsFileWhereThereIsNone) {
  TempDir out("settings");
  const fs::path game = out.path() / "game";
  const std::string build = std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(game);
  ASSERT_EQ(run(build).status, 0);
  EXPECT_EQ(read_file(game / "XYBOR.CFG"), config_file_text());
  fs::remove(game / "XYBOR.CFG");
  ASSERT_EQ(run(build).status, 0);
  EXPECT_EQ(read_file(game / "XYBOR.CFG"), config_file_text()) << "a rebuild without one makes it again";
  // The added line makes the file differ from the text the program writes. Were it left unchanged,
  // a file kept and a file made again would look the same.
  write_file(game / "XYBOR.CFG", config_file_text() + "RemoteCharset UTF-8\n");
  ASSERT_EQ(run(build).status, 0);
  EXPECT_EQ(read_file(game / "XYBOR.CFG"), config_file_text() + "RemoteCharset UTF-8\n");
  EXPECT_EQ(read_file(game / "XYBOR.LST").find("XYBOR.CFG"), std::string::npos);
}

// lstat reports on a link itself, not on its target. The mask keeps the setuid, setgid and sticky
// bits too, so one of them set by surprise fails a comparison. A path that cannot be read gives 0,
// which no test expects.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// A table the store makes in the directory after the build (as the game
// makes its change marks and the like).
void make_table_later(const fs::path& dir) {
  CODE4 code;
  d4init(&code);
  // The list of fields ends with an entry whose name is null.
  FIELD4INFO fields[] = {{"NOTE", 'C', 8, 0}, {nullptr, 0, 0, 0}};
  EXPECT_NE(d4create(&code, (dir / "later").c_str(), fields, nullptr), nullptr) << e4text_last(&code);
  d4init_undo(&code);
}

// A new game directory (and the folders made for it) is 0755 with files
// 0644 whatever the umask, unless the umask takes more away; what is made
// in it later follows the directory.
TEST(BuildProgram, ANewDirectoryIsReadableByAllAndWritableByItsOwnerAlone) {
  // The umask can take bits away but not add any: 027 turns 0755 into 0750 and 0644 into 0640, and
  // 077 leaves 0700 and 0600. The cases 000 and 002 show that the group gets no write permission
  // even where the umask would allow it.
  struct Case {
    const char* umask;
    unsigned dir, file;
  } cases[] = {{"000", 0755, 0644}, {"002", 0755, 0644}, {"022", 0755, 0644}, {"027", 0750, 0640}, {"077", 0700, 0600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("umask ") + c.umask);
    TempDir out("modes");
    // Two levels that do not exist yet, so that the mode of a folder made on the way is checked
    // along with that of the game directory.
    const fs::path game = out.path() / "new" / "game";
    // The umask is set in the shell of this command alone. The table made afterwards comes from
    // the test process with its own umask, and must still get the mode that follows from the
    // directory.
    const Result built =
        run(std::string("umask ") + c.umask + " && exec " + XYBOR_DATA_PROGRAM + " build " + quoted(game));
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_EQ(mode_of(out.path() / "new"), c.dir);
    EXPECT_EQ(mode_of(game), c.dir);
    make_table_later(game);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(game)) {
      ++files;
      EXPECT_EQ(mode_of(e.path()), c.file) << e.path();
    }
    EXPECT_GT(files, 30u);
  }
}

// A rebuild keeps the directory's mode; the files it makes take it, but
// never with others' write (the sysop's XYBOR.CFG is kept as it was).
TEST(BuildProgram, ARebuildKeepsTheDirectorysModeAndGrantsOthersNoWrite) {
  // The expected file mode is that of the directory without the execute bits and without write for
  // others: 0777 and 0775 both give 0664, and 0750 gives 0640.
  struct Case {
    unsigned dir, file;
  } cases[] = {{0775, 0664}, {0777, 0664}, {0750, 0640}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    TempDir out("modes");
    const fs::path game = out.path() / "game";
    const std::string build = std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(game);
    ASSERT_EQ(run(build).status, 0);
    // chmod is not subject to the umask, so 0777 is set in full.
    ASSERT_EQ(::chmod(game.c_str(), c.dir), 0);
    // With umask 000 nothing is masked by the system, so if others lack write permission it is the
    // program that withheld it.
    const Result again = run("umask 000 && exec " + build);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(mode_of(game), c.dir);
    make_table_later(game);
    for (const auto& e : fs::directory_iterator(game)) {
      if (e.path().filename() != "XYBOR.CFG") {
        EXPECT_EQ(mode_of(e.path()), c.file) << e.path();
      }
    }
    EXPECT_EQ(mode_of(game / "XYBOR.CFG"), 0644u) << "the sysop's file is carried over as it was";
  }
}

// A live game directory is never wiped by a build: agents, or a players
// table that cannot be read and so may hold some, stop it unless the sysop
// says --replace; a folder that is no game directory is never replaced.
TEST(BuildProgram, ADirectoryWithAgentsIsReplacedOnlyWhenTold) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* says;
    bool replace_builds;  // --replace builds it anew
  };
  const Case cases[] = {
      {"an agent",
       [](const fs::path& game) {
         CODE4 code;
         d4init(&code);
         DATA4* players = d4open(&code, (game / "players").string().c_str());
         ASSERT_NE(players, nullptr);
         d4append_start(players, 0);
         d4blank(players);
         f4assign(d4field(players, "p_name"), "Anna Berg");
         d4append(players);
         // Closed before the build is run, so that the new agent is in the files when the other
         // process looks for one.
         d4close_all(&code);
         d4init_undo(&code);
       },
       "PLAYERS.DBF: holds 1 agent; a build would replace them. --replace builds the directory anew", true},
      {"a damaged players table", [](const fs::path& game) { write_file(game / "PLAYERS.DBF", "damaged"); },
       "PLAYERS.DBF: cannot be read", true},
      {"no game directory",
       [](const fs::path& game) {
         // Turns the built directory into one that exists and has a file in it but nothing of a
         // game.
         fs::remove_all(game);
         fs::create_directories(game);
         write_file(game / "notes.txt", "the sysop's notes");
       },
       "is not a game directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir out("live");
    const fs::path game = out.path() / "game";
    const std::string build = std::string(XYBOR_DATA_PROGRAM) + " build " + quoted(game);
    ASSERT_EQ(run(build).status, 0);
    c.make(game);
    // Taken after the case has made its change, so the comparisons below are with the directory as
    // the refused build found it.
    const auto before = snapshot(game);
    const Result refused = run(build);
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find(c.says), std::string::npos) << refused.output;
    EXPECT_EQ(snapshot(game), before) << "a refused build changed the directory";
    const Result replaced = run(build + " --replace");
    // Told to replace, the program builds the game anew and the agents are gone. A folder that is
    // no game directory is refused with --replace as well and stays untouched.
    if (c.replace_builds) {
      ASSERT_EQ(replaced.status, 0) << replaced.output;
      Opened players(game, "players");
      ASSERT_NE(players.data(), nullptr) << players.error();
      EXPECT_EQ(d4reccount(players.data()), 0);
    } else {
      EXPECT_EQ(replaced.status, 2) << replaced.output;
      EXPECT_EQ(snapshot(game), before);
    }
    expect_no_build_folders(game);
  }
}

// The list of a complete directory names every file the build made, and is
// the same bytes every time.
TEST_F(BuiltGame, TheListNamesEveryFileBuilt) {
  ASSERT_EQ(build().status, 0) << build().output;
  std::ifstream in(game() / manifest::kName);
  const std::vector<std::string> names = manifest::read_names(in);
  const std::set<std::string> listed(names.begin(), names.end());
  std::set<std::string> present;
  // The list does not name itself, so its own file is left out of the comparison.
  for (const auto& e : fs::directory_iterator(game()))
    if (e.path().filename() != manifest::kName) present.insert(e.path().filename().string());
  // The settings file is the sysop's from the start: the game plays without it.
  EXPECT_EQ(present.erase("XYBOR.CFG"), 1u);
  // Equal sets mean that no built file is missing from the list and that no listed name lacks its
  // file.
  EXPECT_EQ(listed, present);
  EXPECT_TRUE(listed.count("PLAYERS.CDX"));
  EXPECT_TRUE(listed.count("HELP.TXT"));
}

}  // namespace
}  // namespace xybor::content::testing

namespace xybor::content::testing {
namespace {

// Draws a grid as the layout files have it: one byte for each cell, a newline after each row. Rows
// and columns are passed to the function counting from 0.
std::string grid(int rows, int cols, const std::function<char(int, int)>& at) {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out += at(r, c);
    out += "\n";
  }
  return out;
}

// The layouts and records later content brings are built the same way:
// a mission's three grids, the lair split over layouts 97 and 98, the droid
// designs, board entries.
TEST(BuildLayouts, MissionsLairDroidsAndRecordsLandInTheirFields) {
  ContentCopy copy;
  // Walls of a letter each cell ("o" would be a hazard), on the ring and the
  // lair's cells the test reads; floor elsewhere, with what each map needs
  // to be played to its end.
  auto glyph = [](int r, int c) {
    // The letter moves on by 1 with each column and by 7 with each row, so a cell read from a
    // neighbouring place gives a different one. Row 2, column 0 would be number 14, the "o", and
    // becomes "x".
    const char g = static_cast<char>('a' + (r * 7 + c) % 26);
    return g == 'o' ? 'x' : g;
  };
  auto mission_glyph = [&](int r, int c) {
    // The wall runs round the 10 by 48 grid with one blank in it, at the left of row 4.
    if (r == 0 || r == 9 || c == 0 || c == 47) return r == 4 && c == 0 ? ' ' : glyph(r, c);
    // Sixteen characters for columns 5 to 20, which puts the disk at column 5, the computer at 10,
    // the hostage at 15 and the exit at 20.
    const char* goals = "\x16    \xb1    \x01    \x12";  // disk, computer, hostage, exit
    return r == 4 && c >= 5 && c <= 20 ? goals[c - 5] : ' ';
  };
  auto lair_glyph = [&](int r, int c) {
    const int cell = r * 54 + c;
    // Cells 479 and 480 lie on either side of the split between layouts 97 and 98, and 528 is the
    // cell record 49 of layout 98 holds (480 + 48). They are inside the walls, so they need
    // letters of their own to be told from floor.
    if (r == 0 || r == 15 || c == 0 || c == 53 || cell == 479 || cell == 480 || cell == 528) return glyph(r, c);
    return r == 2 && c == 2 ? '\x01' : ' ';  // Dr. Xybor
  };
  // The grids are made of CP437 bytes but the layout files are UTF-8. Just the four special bytes
  // used above are translated; letters, digits, blanks and newlines are the same in both.
  const auto cp437 = [](std::string text) {
    std::string utf8;
    for (unsigned char b : text) utf8 += b == 0x16 ? "▬" : b == 0xb1 ? "▒" : b == 0x01 ? "☺" : b == 0x12 ? "↕" : std::string(1, static_cast<char>(b));
    return utf8;
  };
  // Three grids with a blank line between them: the pictures, the rooms and the items. The room is
  // "1" only on the wall from row 5 down, and the item digit repeats every 6 columns, so the three
  // kinds of field cannot be mixed up unseen.
  copy.write("missions/001.txt",
             cp437(grid(10, 48, mission_glyph)) + "\n" +
                 grid(10, 48, [](int r, int c) { return r > 0 && r < 9 && c > 0 && c < 47 ? '0' : r < 5 ? '0' : '1'; }) +
                 "\n" + grid(10, 48, [](int, int c) { return static_cast<char>('0' + c % 6); }));
  copy.write("missions/lair.txt", cp437(grid(16, 54, lair_glyph)) + "\n" + grid(16, 54, [](int, int) { return '0'; }));
  std::string droids;
  for (int d = 1; d <= 6; ++d) {
    droids += "@" + std::to_string(d) + "\n";
    // Six rows of three make 18 cells for each droid, filled with a letter of its own: "B" for
    // design 1, "D" for design 3.
    for (int row = 0; row < 6; ++row) droids += std::string(3, static_cast<char>('A' + d)) + "\n";
  }
  copy.write("droids.txt", droids);
  // The second entry leaves out c_chat on purpose; the last check of the test reads what the table
  // holds then.
  copy.write("tables/chat.txt", "# the board's first entries\n@\nc_who Sparky\nc_chat Welcome ☺\n@\nc_who Babbette\n");
  Content content;
  Diags diags;
  ASSERT_TRUE(load_and_check(copy.path().string(), content, diags)) << diags.text();
  TempDir out("layouts");
  ASSERT_TRUE(write_game_directory(content, out.path().string(), diags)) << diags.text();

  Opened mission(out.path(), "mission");
  ASSERT_NE(mission.data(), nullptr) << mission.error();
  auto field = [&](const char* name) { return d4field(mission.data(), name); };
  // The first cell, the first cell of a mission's second row, and the last cell. The lair is 54
  // wide, so the same record 49 is there still in the first row, at column 48.
  for (int record : {1, 49, 480}) {
    const int cell = record - 1;
    d4go(mission.data(), record);
    EXPECT_EQ(f4str(field("mitem1"))[0], mission_glyph(cell / 48, cell % 48)) << record;
    EXPECT_EQ(f4str(field("mroom_id1"))[0], cell / 48 < 5 ? '0' : '1') << record;
    EXPECT_EQ(f4str(field("mitem_id1"))[0], static_cast<char>('0' + cell % 48 % 6)) << record;
    EXPECT_EQ(f4str(field("mitem97"))[0], glyph(cell / 54, cell % 54)) << record;
    // The lair has 16 * 54 = 864 cells and a layout holds 480: cells 0 to 479 go to layout 97,
    // cells 480 to 863 to the first 384 records of layout 98. For record 480 this gives 959, past
    // the lair, and the field must be blank.
    const int back = cell + 480;
    if (back < 864) {
      EXPECT_EQ(f4str(field("mitem98"))[0], glyph(back / 54, back % 54)) << record;
    } else {
      EXPECT_EQ(f4str(field("mitem98"))[0], ' ') << record;  // one past the lair
    }
  }

  Opened droid(out.path(), "droid");
  ASSERT_NE(droid.data(), nullptr) << droid.error();
  EXPECT_EQ(d4reccount(droid.data()), 18);
  // Any of the 18 records would do, as design 3 has the same letter in all its cells.
  d4go(droid.data(), 10);
  EXPECT_EQ(f4str(d4field(droid.data(), "droid3"))[0], 'D');

  Opened chat(out.path(), "chat");
  ASSERT_NE(chat.data(), nullptr) << chat.error();
  ASSERT_EQ(d4reccount(chat.data()), 2);
  d4go(chat.data(), 1);
  // The picture takes three bytes in the UTF-8 source but a single byte, 1, in the table, so the
  // text is 9 bytes long.
  EXPECT_EQ(std::string(f4str(d4field(chat.data(), "c_chat"))).substr(0, 9), "Welcome \x01");
  d4go(chat.data(), 2);
  EXPECT_EQ(std::string(f4str(d4field(chat.data(), "c_who"))).substr(0, 8), "Babbette");
  // A field the entry does not name is filled with blanks over its whole width of 65.
  EXPECT_EQ(std::string(f4str(d4field(chat.data(), "c_chat"))), std::string(65, ' '));
}

}  // namespace
}  // namespace xybor::content::testing
