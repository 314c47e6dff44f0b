// The binding's stated behaviour: seeks, moves, field access, appends,
// deletes, packs, memos, opening, errors and the utilities.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <thread>
#include <chrono>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using fixture::TempDir;

namespace {

std::string trimmed(FIELD4* f) {
  std::string s = f4str(f);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    d4init(&code);
    d = AgentTable::create(&code, dir.file("agents"), true);
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    name = d4field(d, "NAME");
    score = d4field(d, "SCORE");
    zone = d4field(d, "ZONE");
    note = d4field(d, "NOTE");
  }
  void TearDown() override { d4init_undo(&code); }
  void fill() {
    // record:        1       2       3        4       5
    const char* names[] = {"CAROL", "BOB", "BOBBY", "ADAM", "BOB"};
    long scores[] = {30, 20, 10, 20, -5};
    long zones[] = {5, 2, 1, 2, 9};
    for (int i = 0; i < 5; ++i) AgentTable::append(d, names[i], scores[i], zones[i]);
  }
  std::vector<long> walk(TAG4* tag) {
    std::vector<long> recs;
    d4tag_select(d, tag);
    for (int rc = d4top(d); rc == 0 && !d4eof(d); rc = d4skip(d, 1)) recs.push_back(d4recno(d));
    return recs;
  }

  TempDir dir;
  CODE4 code;
  DATA4* d = nullptr;
  FIELD4 *name = nullptr, *score = nullptr, *zone = nullptr, *note = nullptr;
};

TEST_F(Binding, CharacterSeekMatchesOnTheCharactersGiven) {
  fill();
  d4tag_select(d, d4tag(d, "NAME"));
  struct Case {
    const char* text;
    int result;
    long recno;  // 0: end of file
  } cases[] = {
      {"BOB", 0, 2},   {"BO", 0, 2},      {"BOBB", 0, 3},   {"BOBBY", 0, 3}, {"BOC", 2, 1},
      {"A", 0, 4},     {"AAA", 2, 4},     {"ZED", 3, 0},    {"", 0, 4},      {"BOB         EXTRA", 0, 2},
      {"bob", 3, 0},  // machine collation: lower case sorts after upper case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(d4seek(d, c.text), c.result);
    if (c.recno) {
      EXPECT_EQ(d4recno(d), c.recno);
      EXPECT_FALSE(d4eof(d));
    } else {
      EXPECT_TRUE(d4eof(d));
    }
  }
}

TEST_F(Binding, NumericSeeksInAscendingAndDescendingTags) {
  d4init_undo(&code);
  d4init(&code);
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directories(dir.path());
  d = AgentTable::create(&code, dir.file("agents"), false, true);  // SCORE descending
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  score = d4field(d, "SCORE");
  zone = d4field(d, "ZONE");
  const long scores[] = {10, 20, 20, 30, 40, 50};
  const long zones[] = {1, 2, 2, 5, -3, -7};  // negative keys sort below the positive ones
  for (int i = 0; i < 6; ++i) AgentTable::append(d, "X" + std::to_string(i), scores[i], zones[i]);
  const long kEof = -1000;
  struct Case {
    const char* tag;
    double value;
    int result;
    long field_value;  // of the record landed on; kEof: end of file
  } cases[] = {
      {"SCORE", 20, 0, 20}, {"SCORE", 25, 2, 20}, {"SCORE", 35, 2, 30}, {"SCORE", 5, 3, kEof}, {"SCORE", 10, 0, 10},
      {"ZONE", 2, 0, 2},    {"ZONE", 3, 2, 5},    {"ZONE", 0, 2, 1},    {"ZONE", 6, 3, kEof},
      {"ZONE", -3, 0, -3},  {"ZONE", -2.5, 2, 1}, {"ZONE", -7, 0, -7},  {"ZONE", -4, 2, -3},
      {"ZONE", -99, 2, -7}, {"SCORE", 0, 3, kEof},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + std::to_string(c.value));
    d4tag_select(d, d4tag(d, c.tag));
    EXPECT_EQ(d4seek_double(d, c.value), c.result);
    if (c.field_value != kEof)
      EXPECT_EQ(f4long(std::string(c.tag) == "SCORE" ? score : zone), c.field_value);
    else
      EXPECT_TRUE(d4eof(d));
  }
  // A descending tag walks from the highest key down.
  d4tag_select(d, d4tag(d, "SCORE"));
  std::vector<long> seen;
  for (d4top(d); !d4eof(d); d4skip(d, 1)) seen.push_back(f4long(score));
  EXPECT_EQ(seen, (std::vector<long>{50, 40, 30, 20, 20, 10}));
  // d4seek on a numeric tag takes the number as text.
  EXPECT_EQ(d4seek(d, "30"), 0);
  EXPECT_EQ(f4long(score), 30);
}

// A descending tag is walked from its highest key: top, bottom, skips both
// ways and seeks (results 0, 2 and 3) all follow that order.
TEST(DescendingTag, MovesAndSeeksFollowTheOrderFromTheHighestKey) {
  TempDir dir;
  CODE4 code;
  d4init(&code);
  FIELD4INFO fields[] = {{"NAME", 'C', 12, 0}, {"SCORE", 'N', 8, 0}, {nullptr, 0, 0, 0}};
  TAG4INFO tags[] = {{"NAME", "NAME", nullptr, 0, 1}, {"SCORE", "SCORE", nullptr, 0, 1}, {nullptr, nullptr, nullptr, 0, 0}};
  DATA4* d = d4create(&code, dir.file("agents").c_str(), fields, tags);
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  FIELD4* name = d4field(d, "NAME");
  FIELD4* score = d4field(d, "SCORE");
  // record:                 1        2      3        4       5
  const char* names[] = {"CAROL", "BOB", "BOBBY", "ADAM", "BOB"};
  const long scores[] = {30, -20, 10, -20, -5};
  for (int i = 0; i < 5; ++i) {
    d4append_start(d, 0);
    d4blank(d);
    f4assign(name, names[i]);
    f4assign_long(score, scores[i]);
    ASSERT_EQ(d4append(d), 0);
  }
  auto walk = [&](long step) {
    std::vector<long> recs;
    int rc = step > 0 ? d4top(d) : d4bottom(d);
    for (; rc == 0 && !d4eof(d); rc = d4skip(d, step)) recs.push_back(d4recno(d));
    return recs;
  };
  d4tag_select(d, d4tag(d, "NAME"));
  // Equal keys: the higher record number comes first from the top.
  EXPECT_EQ(walk(1), (std::vector<long>{1, 3, 5, 2, 4}));
  EXPECT_EQ(walk(-1), (std::vector<long>{4, 2, 5, 3, 1}));
  d4top(d);
  EXPECT_EQ(d4skip(d, -1), r4bof);
  EXPECT_EQ(d4recno(d), 1);
  d4bottom(d);
  EXPECT_EQ(d4skip(d, 1), r4eof);
  EXPECT_EQ(d4skip(d, -2), 0);  // from end of file back over the last one
  EXPECT_EQ(d4recno(d), 2);
  EXPECT_EQ(d4skip(d, 1), 0);
  EXPECT_EQ(d4recno(d), 4);

  struct Case {
    const char* tag;
    const char* text;  // for d4seek; nullptr: d4seek_double(value)
    double value;
    int result;
    long recno;  // 0: end of file
  } cases[] = {
      {"NAME", "BOB", 0, 0, 3},     // the first in tag order that begins with it
      {"NAME", "BOB ", 0, 0, 5},    // the blank counts
      {"NAME", "BOBBY", 0, 0, 3},   {"NAME", "BOC", 0, 2, 3},  // next in tag order is the lower key
      {"NAME", "CZ", 0, 2, 1},      {"NAME", "A", 0, 0, 4},
      {"NAME", "AAA", 0, 3, 0},     {"NAME", "", 0, 0, 1},
      {"NAME", "BOB         TOO LONG", 0, 0, 5},
      {"SCORE", nullptr, 30, 0, 1}, {"SCORE", nullptr, -20, 0, 4},
      {"SCORE", nullptr, -10, 2, 4}, {"SCORE", nullptr, 99, 2, 1},
      {"SCORE", nullptr, -21, 3, 0}, {"SCORE", "-5", 0, 0, 5},
      {"SCORE", " -20", 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + (c.text ? c.text : std::to_string(c.value)));
    d4tag_select(d, d4tag(d, c.tag));
    EXPECT_EQ(c.text ? d4seek(d, c.text) : d4seek_double(d, c.value), c.result);
    if (c.recno) {
      EXPECT_EQ(d4recno(d), c.recno);
    } else {
      EXPECT_TRUE(d4eof(d));
    }
  }
  // A seek leaves the table where a skip goes on in tag order.
  d4tag_select(d, d4tag(d, "SCORE"));
  ASSERT_EQ(d4seek_double(d, -5), 0);
  EXPECT_EQ(d4skip(d, 1), 0);
  EXPECT_EQ(d4recno(d), 4);  // -20 with the higher record number
  // A changed key is written and the walk follows its new place.
  d4go(d, 1);
  f4assign_long(score, -100);
  EXPECT_EQ(d4skip(d, -1), 0);
  EXPECT_EQ(d4recno(d), 2);
  d4tag_select(d, d4tag(d, "SCORE"));
  EXPECT_EQ(walk(1), (std::vector<long>{3, 5, 4, 2, 1}));
  d4init_undo(&code);
}

TEST_F(Binding, SkipFollowsTheSelectedOrder) {
  fill();
  EXPECT_EQ(walk(nullptr), (std::vector<long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk(d4tag(d, "NAME")), (std::vector<long>{4, 2, 5, 3, 1}));  // equal keys by record number
  EXPECT_EQ(walk(d4tag(d, "SCORE")), (std::vector<long>{5, 3, 2, 4, 1}));
  // Ends: skipping past the last is end of file; back from there is the last.
  d4tag_select(d, d4tag(d, "NAME"));
  d4bottom(d);
  EXPECT_EQ(d4recno(d), 1);
  EXPECT_EQ(d4skip(d, 1), r4eof);
  EXPECT_TRUE(d4eof(d));
  EXPECT_EQ(d4recno(d), d4reccount(d) + 1);
  EXPECT_EQ(d4skip(d, -1), 0);
  EXPECT_EQ(d4recno(d), 1);
  d4top(d);
  EXPECT_EQ(d4skip(d, -1), r4bof);
  EXPECT_TRUE(d4bof(d));
  EXPECT_EQ(d4recno(d), 4);
  EXPECT_EQ(d4skip(d, 3), 0);
  EXPECT_EQ(d4recno(d), 3);
  // From a record reached by d4go the tag order goes on from that record.
  d4go(d, 2);
  d4skip(d, 1);
  EXPECT_EQ(d4recno(d), 5);
  // Record order.
  d4tag_select(d, nullptr);
  d4go(d, 4);
  EXPECT_EQ(d4skip(d, 2), r4eof);
  EXPECT_EQ(d4go(d, 99), r4eof);
  EXPECT_TRUE(d4eof(d));
}

TEST_F(Binding, EmptyTable) {
  EXPECT_EQ(d4reccount(d), 0);
  EXPECT_EQ(d4top(d), r4eof);
  EXPECT_TRUE(d4eof(d));
  EXPECT_TRUE(d4bof(d));
  d4tag_select(d, d4tag(d, "NAME"));
  EXPECT_EQ(d4seek(d, "A"), r4eof);
  EXPECT_EQ(d4skip(d, 1), r4eof);
  f4assign(name, "NOBODY");  // no record: nothing to change
  EXPECT_EQ(d4flush(d), 0);
  EXPECT_EQ(d4reccount(d), 0);
}

TEST_F(Binding, FieldAssignmentAndReading) {
  fill();
  d4go(d, 1);
  struct Case {
    const char* what;
    std::function<void()> assign;
    FIELD4* field;
    std::string stored;
  } cases[] = {
      {"short text is blank padded", [&] { f4assign(name, "EVE"); }, name, "EVE         "},
      {"long text is cut", [&] { f4assign(name, "ABCDEFGHIJKLMNOP"); }, name, "ABCDEFGHIJKL"},
      {"number right-justified", [&] { f4assign_long(score, 42); }, score, "      42"},
      {"negative number", [&] { f4assign_int(score, -7); }, score, "      -7"},
      {"too wide for the field", [&] { f4assign_long(zone, 12345); }, zone, "***"},
      {"text into a numeric field", [&] { f4assign(zone, " 7 "); }, zone, "  7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.assign();
    EXPECT_EQ(std::string(f4str(c.field)), c.stored);
  }
  f4assign_long(score, -123);
  EXPECT_EQ(f4long(score), -123);
  EXPECT_EQ(f4int(score), -123);
  EXPECT_DOUBLE_EQ(f4double(score), -123);
  char buf[5];
  f4assign(name, "LONGERNAME");
  f4ncpy(name, buf, sizeof buf);
  EXPECT_STREQ(buf, "LONG");
  // f4ncpy never writes past n bytes and always terminates.
  f4memo_assign(note, "memo text");
  struct Copy {
    FIELD4* field;
    unsigned n;
    const char* copied;
  } copies[] = {{name, 1, ""}, {name, 2, "L"}, {name, 12, "LONGERNAME "}, {name, 13, "LONGERNAME  "},
                {name, 40, "LONGERNAME  "}, {note, 5, "memo"}, {note, 40, "memo text"}, {score, 4, "   "}};
  for (const Copy& c : copies) {
    SCOPED_TRACE(std::string(f4name(c.field)) + " " + std::to_string(c.n));
    char out[48];
    std::memset(out, '#', sizeof out);
    f4ncpy(c.field, out, c.n);
    EXPECT_STREQ(out, c.copied);
    EXPECT_EQ(out[c.n], '#');
  }
  EXPECT_EQ(std::string(f4str(name)).size(), 12u);  // f4str: the whole field
  EXPECT_STREQ(f4name(score), "SCORE");
  EXPECT_EQ(f4type(score), 'N');
  EXPECT_EQ(f4len(name), 12);
  EXPECT_EQ(d4num_fields(d), 4);
  EXPECT_EQ(d4field_j(d, 2), score);
  // Two fields' texts at once stay apart.
  const char* a = f4str(name);
  const char* b = f4str(score);
  EXPECT_STRNE(a, b);
}

TEST_F(Binding, AChangedRecordIsWrittenBeforeTheTableMoves) {
  fill();
  struct Case {
    const char* move;
    std::function<int()> op;
  } cases[] = {
      {"skip", [&] { return d4skip(d, 1); }},       {"top", [&] { return d4top(d); }},
      {"go", [&] { return d4go(d, 5); }},           {"seek", [&] { return d4seek(d, "ADAM"); }},
      {"flush", [&] { return d4flush(d); }},        {"unlock", [&] { return d4unlock(d); }},
      {"bottom", [&] { return d4bottom(d); }},      {"close", [&] { return d4close(d); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    if (!d) {
      d = d4open(&code, dir.file("agents").c_str());
      name = d4field(d, "NAME");
    }
    d4tag_select(d, d4tag(d, "NAME"));
    d4go(d, 2);
    std::string renamed = "RENAMED" + std::to_string(n++);
    f4assign(name, renamed.c_str());
    EXPECT_GE(c.op(), 0);
    if (std::string(c.move) == "close") d = nullptr;
    // Another code block (as another node would) sees the record and its key.
    CODE4 other;
    d4init(&other);
    DATA4* o = d4open(&other, dir.file("agents").c_str());
    ASSERT_NE(o, nullptr) << e4text_last(&other);
    d4tag_select(o, d4tag(o, "NAME"));
    EXPECT_EQ(d4seek(o, renamed.c_str()), 0);
    EXPECT_EQ(d4recno(o), 2);
    int count = 0;  // record 2 is in the tag once, under its new key only
    for (d4top(o); !d4eof(o); d4skip(o, 1)) count += d4recno(o) == 2;
    EXPECT_EQ(count, 1);
    d4init_undo(&other);
  }
}

TEST_F(Binding, AppendDeleteRecallPack) {
  fill();
  EXPECT_EQ(d4reccount(d), 5);
  EXPECT_EQ(d4recno(d), 5);  // on the record just appended
  d4go(d, 2);
  d4delete(d);
  EXPECT_TRUE(d4deleted(d));
  d4go(d, 4);
  d4delete(d);
  d4go(d, 3);
  d4delete(d);
  d4recall(d);
  d4go(d, 2);
  EXPECT_TRUE(d4deleted(d));  // the mark was written
  d4go(d, 3);
  EXPECT_FALSE(d4deleted(d));
  // Deleted records stay in the tags until the pack.
  EXPECT_EQ(walk(d4tag(d, "NAME")).size(), 5u);
  EXPECT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4reccount(d), 3);
  std::vector<std::string> names;
  d4tag_select(d, d4tag(d, "NAME"));
  for (d4top(d); !d4eof(d); d4skip(d, 1)) names.push_back(trimmed(name));
  EXPECT_EQ(names, (std::vector<std::string>{"BOB", "BOBBY", "CAROL"}));
  EXPECT_EQ(d4seek(d, "ADAM"), 2);
  // An append given up by moving leaves nothing behind.
  d4append_start(d, 0);
  d4blank(d);
  f4assign(name, "GHOST");
  d4top(d);
  EXPECT_EQ(d4reccount(d), 3);
  EXPECT_NE(d4seek(d, "GHOST"), 0);
}

TEST_F(Binding, Memos) {
  AgentTable::append(d, "ANN", 1, 1, "first note");
  AgentTable::append(d, "BEN", 2, 2);
  d4go(d, 1);
  EXPECT_STREQ(f4memo_str(note), "first note");
  d4go(d, 2);
  EXPECT_STREQ(f4memo_str(note), "");
  // Longer texts move to new blocks, shorter ones stay; both read back.
  std::string long_text(1000, 'x');
  d4go(d, 1);
  f4memo_assign(note, long_text.c_str());
  EXPECT_EQ(std::string(f4memo_str(note)), long_text);  // before the write, too
  d4go(d, 2);
  f4memo_assign(note, "short");
  d4flush(d);
  d4close(d);
  d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr);
  note = d4field(d, "NOTE");
  d4go(d, 1);
  EXPECT_EQ(std::string(f4memo_str(note)), long_text);
  EXPECT_EQ(std::string(f4str(note)), long_text);
  d4go(d, 2);
  EXPECT_STREQ(f4memo_str(note), "short");
  // d4append_start(…, 1) copies the memo into the new record.
  d4go(d, 1);
  d4append_start(d, 1);
  f4assign(d4field(d, "NAME"), "COPY");
  EXPECT_EQ(d4append(d), 0);
  d4go(d, 1);
  f4memo_assign(note, "changed");
  d4go(d, 3);
  EXPECT_EQ(std::string(f4memo_str(note)), long_text);
}

TEST_F(Binding, OpeningByTheGamesLowerCaseName) {
  fill();
  d4close(d);
  d = nullptr;
  EXPECT_TRUE(std::filesystem::exists(dir.file("AGENTS.DBF")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("AGENTS.CDX")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("AGENTS.FPT")));
  DATA4* t = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(t, nullptr) << e4text_last(&code);
  EXPECT_STREQ(d4alias(t), "agents");
  EXPECT_EQ(d4reccount(t), 5);
  EXPECT_NE(d4tag(t, "name"), nullptr);
  int tags = 0;
  for (TAG4* g = d4tag_next(t, nullptr); g; g = d4tag_next(t, g)) ++tags;
  EXPECT_EQ(tags, 3);
}

TEST_F(Binding, ErrorsNameTheFileAndTheReason) {
  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
    const char* text;
  } cases[] = {
      {"missing table", [&] { EXPECT_EQ(d4open(&code, dir.file("nosuch").c_str()), nullptr); }, e4open, "NOSUCH.DBF"},
      {"missing field", [&] { EXPECT_EQ(d4field(d, "NOFIELD"), nullptr); }, e4field, "AGENTS.DBF: no field NOFIELD"},
      {"missing tag", [&] { EXPECT_EQ(d4tag(d, "NOTAG"), nullptr); }, e4tag, "no tag NOTAG"},
      {"create over an existing table", [&] { EXPECT_EQ(AgentTable::create(&code, dir.file("agents")), nullptr); },
       e4create, "already exists"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e4set(&code, 0);
    c.op();
    EXPECT_EQ(code.error_code, c.code);
    EXPECT_NE(std::string(e4text_last(&code)).find(c.text), std::string::npos) << e4text_last(&code);
  }
  EXPECT_EQ(e4set(&code, 0), e4create);
  EXPECT_EQ(e4exit_test(&code), 0);  // no error: goes on
  // Null handles from failed look-ups are harmless.
  f4assign(nullptr, "x");
  EXPECT_STREQ(f4str(nullptr), "");
  EXPECT_EQ(f4long(nullptr), 0);
}

std::string g_hooked;
void hook(const char* message) {
  std::fprintf(stderr, "HOOK[%s]\n", message);
}

TEST_F(Binding, ExitTestEndsTheProgramWithTheMessage) {
  EXPECT_EXIT(
      {
        e4set_exit_hook(hook);
        d4open(&code, dir.file("missing").c_str());
        e4exit_test(&code);
      },
      ::testing::ExitedWithCode(3), "MISSING\\.DBF: no such table[^\n]*\nHOOK\\[Table store error -60");
}

TEST_F(Binding, ReadOnlyOpeningRefusesWrites) {
  fill();
  d4close(d);
  code.read_only = 1;
  d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  name = d4field(d, "NAME");
  d4go(d, 1);
  f4assign(name, "CHANGED");
  EXPECT_EQ(d4flush(d), e4write);
  AgentTable::append(d, "NEW", 1, 1);
  EXPECT_EQ(d4reccount(d), 5);
  e4set(&code, 0);
  d4go(d, 1);
  EXPECT_EQ(trimmed(name), "CAROL");
  // Files the system will not let us write open read-only too.
  code.read_only = 0;
  d4close(d);
  d = nullptr;
  if (::geteuid() != 0) {
    ::chmod(dir.file("AGENTS.DBF").c_str(), 0444);
    DATA4* ro = d4open(&code, dir.file("agents").c_str());
    EXPECT_NE(ro, nullptr) << e4text_last(&code);
  }
}

// A read-only table walked in record order is read in blocks: every record
// comes in order across the blocks, the walk ends at the last one, and a walk
// begun anew reads what another program has changed meanwhile.
TEST_F(Binding, ReadOnlyWalkInRecordOrderSeesEveryRecordAndLaterChanges) {
  const long kRecords = 7000;  // more than one block of these records
  for (long i = 1; i <= kRecords; ++i) AgentTable::append(d, "A" + std::to_string(i), i, i % 100);
  d4close(d);
  code.read_only = 1;
  d = d4open(&code, dir.file("agents").c_str());
  code.read_only = 0;
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  score = d4field(d, "SCORE");
  d4tag_select(d, nullptr);
  auto walk = [&]() {
    std::vector<long> seen;
    for (int rc = d4top(d); rc == 0 && !d4eof(d); rc = d4skip(d, 1)) seen.push_back(f4long(score));
    return seen;
  };
  std::vector<long> seen = walk();
  ASSERT_EQ(static_cast<long>(seen.size()), kRecords);
  for (long i = 1; i <= kRecords; ++i) ASSERT_EQ(seen[static_cast<size_t>(i - 1)], i) << i;
  EXPECT_TRUE(d4eof(d));
  EXPECT_EQ(d4skip(d, 1), r4eof);

  CODE4 other;
  d4init(&other);
  DATA4* w = d4open(&other, dir.file("agents").c_str());
  ASSERT_NE(w, nullptr) << e4text_last(&other);
  for (long recno : {2L, 6000L}) {
    d4go(w, recno);
    f4assign_long(d4field(w, "SCORE"), -recno);
    d4flush(w);
  }
  d4init_undo(&other);
  seen = walk();
  ASSERT_EQ(static_cast<long>(seen.size()), kRecords);
  EXPECT_EQ(seen[1], -2);
  EXPECT_EQ(seen[5999], -6000);
  EXPECT_EQ(seen[2], 3);
}

// A read-only table reads its index counters and record count again only
// when another program has written the files since; whatever it writes, in
// place or appended, the reader then sees.
TEST_F(Binding, ReadOnlyTableSeesWhatAnotherProgramWritesLater) {
  fill();
  d4close(d);
  // Files older than the file system's clock tick, so that the reader may
  // trust that unchanged files are unchanged.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  code.read_only = 1;
  d = d4open(&code, dir.file("agents").c_str());
  code.read_only = 0;
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  name = d4field(d, "NAME");
  d4tag_select(d, d4tag(d, "NAME"));
  ASSERT_EQ(d4seek(d, "CAROL"), 0);
  ASSERT_EQ(d4seek(d, "CAROL"), 0);  // now from what was read
  EXPECT_EQ(d4reccount(d), 5);
  std::string path = dir.file("agents");
  ASSERT_EQ(tabletest::in_child([&] {
              CODE4 c;
              d4init(&c);
              DATA4* w = d4open(&c, path.c_str());
              if (!w) return 1;
              d4go(w, 1);
              f4assign(d4field(w, "NAME"), "ZELDA");
              d4flush(w);
              AgentTable::append(w, "EVE", 7, 7);
              return d4init_undo(&c) == 0 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(d4seek(d, "CAROL"), 2);  // after it: EVE
  EXPECT_EQ(d4seek(d, "ZELDA"), 0);
  EXPECT_EQ(d4recno(d), 1);
  EXPECT_EQ(d4seek(d, "EVE"), 0);
  EXPECT_EQ(d4recno(d), 6);
  EXPECT_EQ(d4reccount(d), 6);
}

TEST_F(Binding, ExclusiveAndSharedOpensRefuseEachOther) {
  fill();
  d4close(d);
  d = nullptr;
  std::string path = dir.file("agents");
  auto open_in_child = [&](int mode) {
    return tabletest::in_child([&] {
      CODE4 c;
      d4init(&c);
      c.access_mode = mode;
      DATA4* t = d4open(&c, path.c_str());
      return t ? 0 : 1;
    });
  };
  {
    CODE4 c;
    d4init(&c);
    c.access_mode = OPEN4DENY_RW;
    DATA4* ex = d4open(&c, path.c_str());
    ASSERT_NE(ex, nullptr) << e4text_last(&c);
    EXPECT_EQ(open_in_child(OPEN4DENY_NONE), 1);  // shared open refused at once
    EXPECT_EQ(open_in_child(OPEN4DENY_RW), 1);
    // The same program cannot open it a second time either.
    EXPECT_EQ(d4open(&code, path.c_str()), nullptr);
    d4init_undo(&c);
  }
  DATA4* shared = d4open(&code, path.c_str());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(open_in_child(OPEN4DENY_NONE), 0);
  EXPECT_EQ(open_in_child(OPEN4DENY_RW), 1);  // exclusive refused while shared
  d4close(shared);
  EXPECT_EQ(open_in_child(OPEN4DENY_RW), 0);
}

// Numbers read record after record, in record order (from the walk's
// block) and in a tag's order, each as its own bytes say, however little
// they differ from the one read before.
TEST_F(Binding, NumbersReadRecordAfterRecordAreEachTheirOwn) {
  const long scores[] = {0, 0, 10, 1, 11, 12345678, 12345679, 22345678, -5, -5, 5, 0, 99999999, 9999999};
  const long zones[] = {1, 1, 11, 2, 12, 0, 0, 100, 999, 99, 9, -9, 1, 10};
  const size_t n = sizeof scores / sizeof scores[0];
  for (size_t i = 0; i < n; ++i) AgentTable::append(d, "A" + std::to_string(i), scores[i], zones[i]);
  for (TAG4* tag : {static_cast<TAG4*>(nullptr), d4tag(d, "NAME")}) {
    SCOPED_TRACE(tag ? "NAME order" : "record order");
    d4tag_select(d, tag);
    size_t seen = 0;
    for (d4top(d); !d4eof(d); d4skip(d, 1), ++seen) {
      const size_t i = size_t(d4recno(d) - 1);
      ASSERT_LT(i, n);
      EXPECT_EQ(f4long(score), scores[i]) << "record " << i + 1;
      EXPECT_EQ(f4int(zone), zones[i]) << "record " << i + 1;
      EXPECT_EQ(f4double(score), double(scores[i])) << "record " << i + 1;
    }
    EXPECT_EQ(seen, n);
  }
}

// A table open exclusively writes a change without reading the record
// again: the keys that change are found from the record as the walk read
// it, in the first block, across a block's end and after a d4go alike.
TEST(ExclusiveWalk, ChangesKeepEveryTagTrue) {
  TempDir dir("exclusive");
  const long kRecords = 30000;  // six blocks of the walk, the later ones read ahead
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, dir.file("agents"));
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    for (long i = 1; i <= kRecords; ++i) AgentTable::append(d, "A" + std::to_string(i), i, i % 10);
    d4init_undo(&code);
  }
  {
    CODE4 code;
    d4init(&code);
    code.access_mode = OPEN4DENY_RW;
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    FIELD4 *score = d4field(d, "SCORE"), *zone = d4field(d, "ZONE");
    d4tag_select(d, nullptr);
    long walked = 0;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) {
      const long r = d4recno(d);
      ++walked;
      if (r % 7 == 0) f4assign_long(score, 100000 + r);  // a key
      if (r % 11 == 0) f4assign_long(zone, 99);          // another key
      if (r % 13 == 0) d4delete(d);                       // no key
    }
    EXPECT_EQ(walked, kRecords);
    ASSERT_EQ(d4go(d, 5), 0);
    f4assign(d4field(d, "NAME"), "RENAMED");
    EXPECT_EQ(d4flush(d), 0);
    EXPECT_EQ(code.error_code, 0) << e4text_last(&code);
    d4init_undo(&code);
  }
  xtable::CheckReport report;
  ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
  for (const std::string& p : report.problems) ADD_FAILURE() << p;
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, d4tag(d, "SCORE"));
  for (long r : {7L, 5460L, 5467L, 8995L, 23996L, 29995L}) {
    EXPECT_EQ(d4seek_double(d, double(100000 + r)), 0) << r;
    EXPECT_EQ(d4recno(d), r);
    EXPECT_EQ(d4deleted(d), r % 13 == 0 ? 1 : 0) << r;
  }
  d4tag_select(d, d4tag(d, "ZONE"));
  long in_zone = 0;
  for (int rc = d4seek_double(d, 99); rc == 0 && !d4eof(d) && f4long(d4field(d, "ZONE")) == 99; rc = d4skip(d, 1))
    ++in_zone;
  EXPECT_EQ(in_zone, kRecords / 11);
  d4tag_select(d, d4tag(d, "NAME"));
  EXPECT_EQ(d4seek(d, "RENAMED"), 0);
  EXPECT_EQ(d4recno(d), 5);
  d4init_undo(&code);
}

// A walk over a table open exclusively that goes elsewhere, changes a
// record far ahead and comes back sees that change when it gets there, and
// every record once: what was read ahead before is not used.
TEST(ExclusiveWalk, AChangeAheadOfTheWalkIsSeenWhenTheWalkGetsThere) {
  TempDir dir("exclusive");
  const long kRecords = 40000, kAhead = 20000;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, dir.file("agents"));
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    for (long i = 1; i <= kRecords; ++i) AgentTable::append(d, "A" + std::to_string(i), i, i % 10);
    d4init_undo(&code);
  }
  CODE4 code;
  d4init(&code);
  code.access_mode = OPEN4DENY_RW;
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, nullptr);
  long walked = 0, deleted_seen = 0;
  for (d4top(d); !d4eof(d); d4skip(d, 1)) {
    const long r = d4recno(d);
    ASSERT_EQ(r, walked + 1);
    ++walked;
    if (d4deleted(d)) ++deleted_seen;
    if (r == 9000) {  // the blocks after this one are read ahead from here on
      ASSERT_EQ(d4go(d, kAhead), 0);
      d4delete(d);
      ASSERT_EQ(d4go(d, r), 0);
    }
    if (r == kAhead) {
      EXPECT_EQ(d4deleted(d), 1) << "record " << r;
    }
  }
  EXPECT_EQ(walked, kRecords);
  EXPECT_EQ(deleted_seen, 1);
  EXPECT_EQ(code.error_code, 0) << e4text_last(&code);
  d4init_undo(&code);
}

// A program that ends (exit) with its exclusive table still open keeps
// every change it made on a walk: what was queued is written at the end.
TEST(ExclusiveWalk, AProgramEndingWithoutClosingKeepsItsChanges) {
  TempDir dir("exclusive");
  const long kRecords = 5000;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, dir.file("agents"));
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    for (long i = 1; i <= kRecords; ++i) AgentTable::append(d, "A" + std::to_string(i), i, i % 10);
    d4init_undo(&code);
  }
  const std::string path = dir.file("agents");
  EXPECT_EQ(tabletest::in_child([&] {
              CODE4 code;
              d4init(&code);
              code.access_mode = OPEN4DENY_RW;
              DATA4* d = d4open(&code, path.c_str());
              if (!d) return 2;
              d4tag_select(d, nullptr);
              for (d4top(d); !d4eof(d); d4skip(d, 1))
                if (d4recno(d) % 3 == 0) d4delete(d);
              std::exit(0);
            }),
            0);
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  long deleted = 0;
  d4tag_select(d, nullptr);
  for (d4top(d); !d4eof(d); d4skip(d, 1)) deleted += d4deleted(d) && d4recno(d) % 3 == 0;
  EXPECT_EQ(deleted, kRecords / 3);
  d4init_undo(&code);
}

TEST_F(Binding, LocksHeldByAnotherProgramAreWaitedForOrRefused) {
  fill();
  // A child holds record 2's lock at the FoxPro offset for a moment.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::string path = dir.file("AGENTS.DBF");
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0x7FFFFFFE - 2;
    fl.l_len = 1;
    ::fcntl(fd, F_SETLK, &fl);
    ::write(ready[1], "x", 1);
    ::usleep(1500 * 1000);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  code.lock_attempts = 1;
  d4go(d, 2);
  f4assign(name, "WAITS");
  EXPECT_EQ(d4flush(d), r4locked);  // one attempt: refused, the change kept
  code.lock_attempts = WAIT4EVER;
  EXPECT_EQ(d4flush(d), 0);  // waits until the child lets go
  int status;
  ::waitpid(pid, &status, 0);
  d4go(d, 1);
  d4go(d, 2);
  EXPECT_EQ(trimmed(name), "WAITS");
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(Utilities, BoundedCopiesTrimsNumbersAndDays) {
  char buf[6];
  u4ncpy(buf, "ABCDEFGH", sizeof buf);
  EXPECT_STREQ(buf, "ABCDE");
  u4ncpy(buf, "AB", sizeof buf);
  EXPECT_STREQ(buf, "AB");
  char t[10] = "AB C   ";
  c4trim_n(t, sizeof t);
  EXPECT_STREQ(t, "AB C");
  char full[4] = {'A', ' ', ' ', ' '};  // no terminator inside
  c4trim_n(full, 4);
  EXPECT_STREQ(full, "A");
  struct Num {
    const char* text;
    int len;
    long value;
  } nums[] = {{"  42", 4, 42}, {"-17", 3, -17}, {"12345", 3, 123}, {"    ", 4, 0}, {" 7x", 3, 7}, {"+5", 2, 5}};
  for (const Num& n : nums) {
    EXPECT_EQ(c4atol(n.text, n.len), n.value) << n.text;
    EXPECT_EQ(c4atoi(n.text, n.len), int(n.value)) << n.text;
  }
  struct Day {
    const char* date;
    int dow;
  } days[] = {{"20240101", 2}, {"19991231", 6}, {"20000229", 3}, {"19000228", 4}, {"20240707", 1},
              {"20230229", 0}, {"20241301", 0}, {"2024010", 0},  {"abcdefgh", 0}, {"20240132", 0}};
  for (const Day& d : days) EXPECT_EQ(date4dow(d.date), d.dow) << d.date;
}

}  // namespace
