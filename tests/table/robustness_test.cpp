// Damaged and half-changed files: a half-changed index is rebuilt before
// use, malformed files give errors naming the file, and a bounded mutation
// run over the three readers never crashes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string_view>
#include <random>
#include <sys/wait.h>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using fixture::TempDir;

namespace {

std::vector<unsigned char> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole file. The unnamed stream is closed at the end of the statement, so the bytes
// are in the file before anything opens it next.
void spill(const std::string& path, const std::vector<unsigned char>& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
// Low byte first, as the table header and the index's sibling links are stored: 0x7FFFFFF0 becomes
// F0 FF FF 7F. The caller must see to it that off + 4 lies within b.
void put32(std::vector<unsigned char>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// Reads what put32 writes. The top byte is made unsigned before its shift, since as an int a byte
// of 0x80 or more would be shifted into the sign bit.
uint32_t get32(const std::vector<unsigned char>& b, size_t off) {
  return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | uint32_t(b[off + 3]) << 24;
}

// A table of 2000 agents with memos: deep enough for interior nodes.
void make_agents(const std::string& dir, int n = 2000) {
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir + "/agents", true);
  // As long as n is no multiple of 7, i * 7 % n gives each name once and out of order, so keys are
  // inserted all over the tree. i = 0, 3, 6 and so on get a memo, which are records 1, 4, 7.
  for (int i = 0; i < n; ++i)
    AgentTable::append(d, "AG" + std::to_string(100000 + i * 7 % n), i, i % 100, i % 3 ? nullptr : "memo text");
  d4init_undo(&code);
}

// Opens the table and touches everything a game would: every tag both
// ways, seeks, memos, a change and an append. Returns the first error text.
std::string exercise(const std::string& path) {
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) {
    std::string e = e4text_last(&code);
    d4init_undo(&code);
    return e;
  }
  FIELD4* note = d4field(d, "NOTE");
  for (TAG4* t = d4tag_next(d, nullptr); t; t = d4tag_next(d, t)) {
    d4tag_select(d, t);
    // A damaged index can link its pages in a ring. The guard stops the first walk at 100000
    // steps, and the walk back counts on from there up to 200000, so both end.
    long guard = 0;
    for (d4top(d); !d4eof(d) && guard < 100000; d4skip(d, 1), ++guard) f4memo_str(note);
    for (d4bottom(d); !d4bof(d) && guard < 200000; ++guard)
      if (d4skip(d, -1) != 0) break;
    // On NAME this is a short key, the start of names such as AG100500. The results of the seeks
    // are ignored: what matters is that they return.
    d4seek(d, "AG1005");
    if (std::string(d4alias(d)).size() && t != d4tag(d, "NAME")) d4seek_double(d, 50);
  }
  // The change is made in record order, and its results are not looked at, because a damaged table
  // may refuse it; error_code tells at the end.
  d4tag_select(d, nullptr);
  d4go(d, 3);
  f4assign(d4field(d, "NAME"), "CHANGED");
  f4memo_assign(note, "new memo");
  d4flush(d);
  AgentTable::append(d, "ADDED", 1, 2, "added memo");
  std::string e = code.error_code ? e4text_last(&code) : "";
  d4init_undo(&code);
  return e;
}

TEST(HalfChangedIndex, IsRebuiltByTheNextOpenBeforeUse) {
  TempDir dir;
  make_agents(dir.path());
  // As if a writer died half way: the change mark is set and the index
  // lacks the record it was adding (appended behind the index's back).
  auto dbf = slurp(dir.file("AGENTS.DBF"));
  // Bytes 4 to 7 of a table's header hold the record count, bytes 10 and 11 the record length, low
  // byte first.
  uint32_t count = get32(dbf, 4);
  unsigned reclen = dbf[10] | dbf[11] << 8;
  // The last record, without the end mark behind it, serves as the pattern. It was made with i =
  // 1999, no multiple of 3, so it has no memo and the copy shares no memo blocks, which the
  // checker would report.
  std::vector<unsigned char> rec(dbf.end() - 1 - reclen, dbf.end() - 1);
  // 13 is the deletion flag and the 12 bytes of NAME, which are overwritten next, starting behind
  // the flag.
  ASSERT_GT(rec.size(), 13u);
  const std::string lost = "ZZLOST      ";
  std::copy(lost.begin(), lost.end(), rec.begin() + 1);
  // The record goes in before the end mark, and the count is raised to match, or it would lie
  // outside the table.
  dbf.insert(dbf.end() - 1, rec.begin(), rec.end());
  put32(dbf, 4, count + 1);
  spill(dir.file("AGENTS.DBF"), dbf);
  auto cdx = slurp(dir.file("AGENTS.CDX"));
  spill(dir.file("AGENTS.CHG"), {'C', 'H', 'N', 'G'});

  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, d4tag(d, "NAME"));
  // The seek goes through the NAME tag, so it finds the record only if the open has put its key
  // into the index.
  EXPECT_EQ(d4seek(d, "ZZLOST"), 0);
  EXPECT_EQ(d4recno(d), long(count + 1));
  d4init_undo(&code);
  EXPECT_EQ(get32(slurp(dir.file("AGENTS.CHG")), 0), 0u);  // the mark is gone
  auto after = slurp(dir.file("AGENTS.CDX"));
  EXPECT_TRUE(std::equal(cdx.begin() + 16, cdx.begin() + 501, after.begin() + 16));  // other programs' bytes
  xtable::CheckReport report;
  ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
  EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST(HalfChangedIndex, CheckerFindsWhatAnIndexLacksAndReindexRepairsIt) {
  TempDir dir;
  make_agents(dir.path(), 300);
  auto dbf = slurp(dir.file("AGENTS.DBF"));
  size_t header_len = dbf[8] | dbf[9] << 8;
  // Record 1 starts where the header ends, with its deletion flag; NAME follows. AG100000 becomes
  // XX100000 while the index keeps the old key.
  dbf[header_len + 1] = 'X';
  dbf[header_len + 2] = 'X';
  spill(dir.file("AGENTS.DBF"), dbf);  // record 1's name changed behind the index's back
  xtable::CheckReport report;
  // ok() says that the check could be made; what it found is in problems.
  ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
  EXPECT_FALSE(report.problems.empty());
  xtable::CheckReport fixed;
  ASSERT_TRUE(xtable::check_table(dir.file("agents"), true, &fixed).ok());
  EXPECT_TRUE(fixed.problems.empty());
  EXPECT_TRUE(fixed.reindexed);
}

// A case with an error text must make exercise return it. A case with "" must be put right
// unasked: exercise runs to its end without an error, and the checker then finds nothing.
TEST(MalformedFiles, GiveErrorsNamingTheFileOrAreRepaired) {
  struct Case {
    const char* what;
    const char* file;
    std::function<void(std::vector<unsigned char>&)> damage;
    const char* error;  // expected in the first error; "" none
  } cases[] = {
      {"table truncated", "AGENTS.DBF", [](auto& b) { b.resize(20); }, "AGENTS.DBF"},
      {"header length past the end", "AGENTS.DBF", [](auto& b) { b[8] = 0xFF, b[9] = 0xFF; }, "AGENTS.DBF: header length"},
      {"record length that lies", "AGENTS.DBF", [](auto& b) { b[10] += 3; }, "AGENTS.DBF: record length"},
      {"record count that lies", "AGENTS.DBF", [](auto& b) { put32(b, 4, 0x7FFFFFF0); }, ""},
      {"not a table", "AGENTS.DBF", [](auto& b) { b[0] = 0x42; }, "AGENTS.DBF: not a FoxPro"},
      {"memo file truncated", "AGENTS.FPT", [](auto& b) { b.resize(4); }, "AGENTS.FPT"},
      {"memo pointer past the end", "AGENTS.FPT", [](auto& b) { b.resize(b.size() / 2); }, "AGENTS.FPT: memo at block"},
      {"index directory broken", "AGENTS.CDX", [](auto& b) { b[12] = 3; }, "AGENTS.CDX"},
      {"index truncated", "AGENTS.CDX", [](auto& b) { b.resize(700); }, "AGENTS.CDX"},
      {"tag root outside the file", "AGENTS.CDX", [](auto& b) { put32(b, 1024, 0x00FFFE00); }, ""},
      {"sibling chain that loops", "AGENTS.CDX",
       [](auto& b) {
         // Every leaf of every tag points right to the first leaf page found.
         uint32_t first = 0;
         // Index pages are 512 bytes. The bit of value 2 in a page's first byte marks a leaf, byte
         // 2 is the low byte of its key count, and bytes 8 to 11 link to the right sibling. The
         // first leaf found is linked to itself, the shortest ring.
         for (size_t off = 512 * 4; off + 512 <= b.size(); off += 512)
           if ((b[off] & 2) && b[off + 2]) {
             if (!first) first = uint32_t(off);
             put32(b, off + 8, first);
           }
       },
       ""},
      {"interior node pointing at itself", "AGENTS.CDX",
       [](auto& b) {
         for (size_t off = 512 * 4; off + 512 <= b.size(); off += 512)
           if (b[off] == 1 && b[off + 1] == 0) {  // an interior root
             for (int k = 0; k < 8; ++k) {
               // After a 12-byte page head come entries of key, record number and child page, for
               // NAME 12 + 4 + 4 = 20 bytes. The child of entry k thus lies at off + 28 + 20k: 28,
               // 48, 68. Tags with 8-byte keys have shorter entries, so there the same writes land
               // on other bytes.
               size_t child = off + 12 + 12 + 4 + size_t(k) * 20;
               // Child pages are stored high byte first, unlike the sibling links: page 0x0A00
               // becomes 00 00 0A 00.
               b[child] = uint8_t(off >> 24), b[child + 1] = uint8_t(off >> 16), b[child + 2] = uint8_t(off >> 8),
               b[child + 3] = uint8_t(off);
             }
           }
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_agents(dir.path(), 800);
    auto b = slurp(dir.file(c.file));
    c.damage(b);
    spill(dir.file(c.file), b);
    std::string err = exercise(dir.file("agents"));
    if (*c.error) {
      EXPECT_NE(err.find(c.error), std::string::npos) << "got: " << err;
    } else {
      EXPECT_EQ(err, "");
      // A damaged index was rebuilt: the checker is content.
      xtable::CheckReport report;
      ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
      for (auto& p : report.problems) ADD_FAILURE() << p;
    }
  }
}

// A table whose index or memo file is gone is not opened (a table used
// without its index would leave the index behind the records).
TEST(MissingFiles, TheErrorNamesTheFileThatIsMissing) {
  struct Case {
    const char* gone;
    const char* error;
  } cases[] = {
      {"AGENTS.CDX", "AGENTS.CDX: the index of AGENTS.DBF is missing"},
      {"AGENTS.FPT", "AGENTS.FPT: the memo file of AGENTS.DBF is missing"},
      {"AGENTS.DBF", "AGENTS.DBF: no such table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gone);
    TempDir dir;
    make_agents(dir.path(), 50);
    std::filesystem::remove(dir.file(c.gone));
    CODE4 code;
    d4init(&code);
    EXPECT_EQ(d4open(&code, dir.file("agents").c_str()), nullptr);
    EXPECT_EQ(code.error_code, e4open);
    EXPECT_NE(std::string(e4text_last(&code)).find(c.error), std::string::npos) << e4text_last(&code);
    d4init_undo(&code);
    // The checker must give the same text by itself, and as its Status, not as a problem listed in
    // the report.
    xtable::CheckReport report;
    xtable::Status st = xtable::check_table(dir.file("agents"), false, &report);
    EXPECT_NE(st.message.find(c.error), std::string::npos) << st.message;
  }
}

// The checker finds every memo pointer a reader or writer would go wrong on.
TEST(MemoPointers, CheckerFindsEveryUnsoundOne) {
  struct Case {
    const char* what;
    long recno;           // whose NOTE field is set
    const char* pointer;  // 10 characters
    const char* problem;  // "" none
  } cases[] = {
      {"sound as made", 0, "", ""},
      {"no memo", 4, "          ", ""},
      {"another record's memo", 4, nullptr, "record 4: memo field NOTE shares memo blocks with record 1's NOTE"},
      {"inside the header", 4, "         1", "record 4: memo field NOTE points into the memo file's header"},
      {"past the end", 4, "    999999", "record 4: AGENTS.FPT: memo at block 999999 lies past the end"},
      {"not a number", 4, "      12x4", "record 4: AGENTS.DBF: memo field NOTE holds no block number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_agents(dir.path(), 10);  // records 1, 4, 7 and 10 have memos
    auto dbf = slurp(dir.file("AGENTS.DBF"));
    size_t header_len = dbf[8] | dbf[9] << 8, reclen = dbf[10] | dbf[11] << 8;
    // NOTE comes after the deletion flag, NAME, SCORE and ZONE, at byte 24 of the record. Records
    // count from 1, so record 4 starts three record lengths behind the header.
    const size_t note = 1 + 12 + 8 + 3;
    auto field = [&](long recno) { return header_len + size_t(recno - 1) * reclen + note; };
    if (c.recno) {
      // A null pointer text means copying record 1's field, whatever block number it holds. Ten
      // bytes fill the field exactly, so no end byte is copied.
      if (c.pointer)
        std::memcpy(&dbf[field(c.recno)], c.pointer, 10);
      else
        std::memcpy(&dbf[field(c.recno)], &dbf[field(1)], 10);
    }
    spill(dir.file("AGENTS.DBF"), dbf);
    xtable::CheckReport report;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
    if (*c.problem) {
      // Exactly one: an unsound pointer must not set off further reports. Being an ASSERT, it also
      // guards problems[0] below.
      ASSERT_EQ(report.problems.size(), 1u);
      EXPECT_NE(report.problems[0].find(c.problem), std::string::npos) << report.problems[0];
    } else {
      for (auto& p : report.problems) ADD_FAILURE() << p;
    }
  }
}

// Bounded random mutation of the three files; the readers must neither
// crash nor hang (the sanitizer build turns any bad access into a failure).
TEST(Fuzz, MutatedFilesNeverCrashTheReaders) {
  TempDir pristine;
  make_agents(pristine.path(), 600);
  const char* files[] = {"AGENTS.DBF", "AGENTS.FPT", "AGENTS.CDX"};
  std::vector<std::vector<unsigned char>> originals;
  for (const char* f : files) originals.push_back(slurp(pristine.file(f)));
  // The fixed seed gives the same sequence of edits on each run; how far it gets depends on the
  // clock, with 20 rounds as the least.
  std::mt19937 rng(4242);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  int runs = 0;
  while (std::chrono::steady_clock::now() < until || runs < 20) {
    TempDir dir;
    // Each round starts from unharmed copies, so damage does not add up, and then one of the three
    // files is changed.
    for (size_t i = 0; i < 3; ++i) spill(dir.file(files[i]), originals[i]);
    size_t which = rng() % 3;
    auto b = originals[which];
    int edits = 1 + int(rng() % 8);
    // A cut at 0 leaves nothing, and rng() % 0 is undefined, so the edits stop there.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: b[at] = uint8_t(rng()); break;
        case 2: b.resize(at); break;
        case 3: b[at] = 0xFF; break;
        default:  // a 4-byte field set to a large value
          // The offset is rounded down to a multiple of 4, where fields such as the record count
          // lie: 7 becomes 4. The check on at covers the rounded offset too, since rounding can
          // only lower it.
          if (at + 4 <= b.size()) put32(b, at & ~size_t(3), rng());
      }
    }
    spill(dir.file(files[which]), b);
    exercise(dir.file("agents"));
    xtable::CheckReport report;
    xtable::check_table(dir.file("agents"), false, &report);
    ++runs;
  }
  EXPECT_GT(runs, 0);
}

}  // namespace

namespace {

// -1 stands for no program named, none started, or one ended by a signal, and so differs from the
// checker's own 0, 1 and 2. args goes to the shell as it is, so it can hold several arguments.
int run_checker(const std::string& args, std::string* out) {
  const char* tool = std::getenv("XBASE_CHECK");
  if (!tool) return -1;
  std::string cmd = std::string(tool) + " " + args + " 2>&1";
  out->clear();
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(XbaseCheck, ExitStatusSaysConsistentNotConsistentOrUnreadable) {
  if (!std::getenv("XBASE_CHECK")) GTEST_SKIP() << "XBASE_CHECK names no program";
  TempDir dir;
  make_agents(dir.path(), 300);
  std::string out;
  EXPECT_EQ(run_checker(dir.file("agents"), &out), 0) << out;
  EXPECT_NE(out.find("tag NAME on NAME, key 12 bytes, ascending"), std::string::npos) << out;
  EXPECT_NE(out.find("field SCORE N 8.0"), std::string::npos) << out;
  auto dbf = slurp(dir.file("AGENTS.DBF"));
  size_t header_len = dbf[8] | dbf[9] << 8;
  dbf[header_len + 1] = '!';  // a key the index does not hold
  spill(dir.file("AGENTS.DBF"), dbf);
  // The table is named with its extension here and without it elsewhere; the checker must take
  // both.
  EXPECT_EQ(run_checker(dir.file("AGENTS.DBF"), &out), 1) << out;
  EXPECT_NE(out.find("tag NAME"), std::string::npos) << out;
  EXPECT_EQ(run_checker("--reindex " + dir.file("agents"), &out), 0) << out;
  // A second run reads the files afresh, which shows that the repair was written and not just
  // reported.
  EXPECT_EQ(run_checker(dir.file("agents"), &out), 0) << out;
  EXPECT_EQ(run_checker(dir.file("nosuch"), &out), 2) << out;
  EXPECT_NE(out.find("NOSUCH.DBF"), std::string::npos) << out;
  // A descending tag is listed as one and checked like the others.
  TempDir desc;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = AgentTable::create(&code, desc.file("ranks"), false, true);
    // 500 records share the 101 scores from -50 to 50, so the descending tag holds equal keys and
    // both signs: i = 3 gives 111 % 101 - 50 = -40.
    for (int i = 0; i < 500; ++i) AgentTable::append(d, "R" + std::to_string(i), (i * 37) % 101 - 50, i % 10);
    d4init_undo(&code);
  }
  EXPECT_EQ(run_checker(desc.file("ranks"), &out), 0) << out;
  EXPECT_NE(out.find("tag SCORE on SCORE, key 8 bytes, descending"), std::string::npos) << out;
  EXPECT_NE(out.find("tag ZONE on ZONE, key 8 bytes, ascending"), std::string::npos) << out;
}

// Every file of a directory, by name, with its bytes.
std::map<std::string, std::vector<unsigned char>> snapshot(const std::string& dir) {
  // Keyed by name, so comparing two snapshots shows a file added, removed or changed, whatever
  // order the directory lists them in.
  std::map<std::string, std::vector<unsigned char>> files;
  for (auto& e : std::filesystem::directory_iterator(dir)) files[e.path().filename().string()] = slurp(e.path().string());
  return files;
}

// An index that cannot be read at all is written afresh by --reindex from
// the table and the schema's tag definitions; a check without --reindex
// leaves every file as it was, byte for byte.
TEST(XbaseCheck, ReindexRebuildsAnIndexThatCannotBeReadAndACheckChangesNothing) {
  if (!std::getenv("XBASE_CHECK")) GTEST_SKIP() << "XBASE_CHECK names no program";
  // Holds a sound index whose tag is on TITLE, a field the agents table does not have; it serves
  // below as the wrong index.
  TempDir other;
  {
    CODE4 code;
    d4init(&code);
    FIELD4INFO fields[] = {{"TITLE", 'C', 20, 0}, {nullptr, 0, 0, 0}};
    TAG4INFO tags[] = {{"TITLE", "TITLE", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    DATA4* d = d4create(&code, other.file("books").c_str(), fields, tags);
    ASSERT_NE(d, nullptr);
    d4init_undo(&code);
  }
  struct Damage {
    const char* what;
    std::function<void(const std::string& dir)> apply;
  } damages[] = {
      {"an empty index", [](const std::string& d) { std::filesystem::resize_file(d + "/AGENTS.CDX", 0); }},
      {"a missing index", [](const std::string& d) { std::filesystem::remove(d + "/AGENTS.CDX"); }},
      {"an index cut short", [](const std::string& d) { std::filesystem::resize_file(d + "/AGENTS.CDX", 1536); }},
      {"another table's index",
       [&](const std::string& d) {
         std::filesystem::copy_file(other.file("BOOKS.CDX"), d + "/AGENTS.CDX",
                                    std::filesystem::copy_options::overwrite_existing);
       }},
      {"a leaf that lies about its entries",
       [](const std::string& d) {
         // Searches from the last page back for a leaf and sets its key count to 0x7FFF, 32767
         // entries, far more than 512 bytes can hold.
         auto cdx = slurp(d + "/AGENTS.CDX");
         for (size_t off = cdx.size() - 512; off >= 1024; off -= 512)
           if (cdx[off] & 2) {  // a leaf
             cdx[off + 2] = 0xFF;
             cdx[off + 3] = 0x7F;
             break;
           }
         spill(d + "/AGENTS.CDX", cdx);
       }},
      {"an index left half-changed", [](const std::string& d) { spill(d + "/AGENTS.CHG", {'C', 'H', 'N', 'G'}); }},
  };
  for (auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    TempDir dir;
    make_agents(dir.path(), 300);
    const std::string schema = dir.file("schema.txt");
    spill(schema, std::vector<unsigned char>(
                      std::string_view("table agents\nfield name C 12\nfield score N 8\nfield zone N 3\n"
                                       "field note M\ntag name name\ntag score score\ntag zone zone\n")
                          .begin(),
                      std::string_view("table agents\nfield name C 12\nfield score N 8\nfield zone N 3\n"
                                       "field note M\ntag name name\ntag score score\ntag zone zone\n")
                          .end()));
    damage.apply(dir.path());
    // Taken after the schema is written and the damage done, so any later difference is the
    // check's own doing.
    auto before = snapshot(dir.path());
    std::string out;
    EXPECT_NE(run_checker(dir.file("agents"), &out), 0) << out;
    EXPECT_EQ(snapshot(dir.path()), before) << "a check changed the files";
    EXPECT_EQ(run_checker("--reindex --schema " + schema + " " + dir.file("agents"), &out), 0) << out;
    EXPECT_NE(out.find("consistent"), std::string::npos) << out;
    // exercise changes the table, so the check after it also covers a rebuilt index that has since
    // been written to.
    EXPECT_EQ(exercise(dir.file("agents")), "");
    EXPECT_EQ(run_checker(dir.file("agents"), &out), 0) << out;
  }
  // Without tag definitions for the table, the answer says what is missing.
  TempDir dir;
  make_agents(dir.path(), 10);
  std::filesystem::remove(dir.file("AGENTS.CDX"));
  std::string out;
  // This schema defines no table, and with the index gone there are no tag definitions left to
  // rebuild from, hence status 2.
  spill(dir.file("schema.txt"), {'#', '\n'});
  EXPECT_EQ(run_checker("--reindex --schema " + dir.file("schema.txt") + " " + dir.file("agents"), &out), 2) << out;
  EXPECT_NE(out.find("names no table agents"), std::string::npos) << out;
}

}  // namespace
