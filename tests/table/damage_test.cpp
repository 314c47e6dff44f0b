// Tables whose file was cut short: a reader is told what is wrong, a
// writer's open keeps every whole record and puts the piece of a cut record
// aside, and an end that another program is appending at is left alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using fixture::TempDir;
using tabletest::AgentTable;

namespace {

using Bytes = std::vector<unsigned char>;

// AGENTS: a 129-byte header, records of 24 bytes, three tags.
constexpr size_t kHeader = 129, kRecord = 24;

Bytes slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void spill(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
void put_count(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[4 + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t get_count(const Bytes& b) { return b[4] | b[5] << 8 | b[6] << 16 | uint32_t(b[7]) << 24; }

void make_agents(const std::string& dir, int n) {
  CODE4 code;
  d4init(&code);
  DATA4* d = AgentTable::create(&code, dir + "/agents");
  for (int i = 1; i <= n; ++i) AgentTable::append(d, "AG" + std::to_string(i), i * 10, i);
  d4init_undo(&code);
}

struct Opened {
  std::string mended;
  long count = -1;
  std::vector<std::string> names;  // in the NAME tag's order
};

// Opens the table for writing (as every node does) and, with walk, reads it
// through its index.
Opened open_for_writing(const std::string& path, bool walk = true) {
  Opened o;
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, path.c_str());
  if (!d) {
    ADD_FAILURE() << e4text_last(&code);
    d4init_undo(&code);
    return o;
  }
  o.mended = d4mended(d);
  o.count = d4reccount(d);
  d4tag_select(d, d4tag(d, "NAME"));
  for (d4top(d); walk && !d4eof(d); d4skip(d, 1)) {
    char name[13];
    f4ncpy(d4field(d, "NAME"), name, sizeof name);
    o.names.push_back(name);
  }
  EXPECT_EQ(code.error_code, 0) << e4text_last(&code);
  d4init_undo(&code);
  return o;
}

std::string checked(const std::string& path) {
  CODE4 code;
  d4init(&code);
  const int rc = d4check_records(&code, path.c_str());
  std::string text = rc == 0 ? "" : e4text_last(&code);
  EXPECT_TRUE(rc == 0 || rc == e4data) << rc;
  d4init_undo(&code);
  return text;
}

TEST(CutTables, AReaderIsToldAndAWriterKeepsTheWholeRecordsAndThePiece) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* reader_told;  // "" the table is sound
    const char* mended;       // "" nothing to mend
    uint32_t whole;           // records after the open
    size_t piece;             // bytes put aside in AGENTS.CUT
  } cases[] = {
      {"cut inside the last record", [](Bytes& b) { b.resize(kHeader + 9 * kRecord + 10); },
       "AGENTS.DBF: record 10 is cut short (10 of its 24 bytes); the header counts 10 records, the file holds 9 whole",
       "AGENTS.DBF: record 10 was cut short (10 of its 24 bytes): the 9 whole records are kept, the piece of record "
       "10 is put aside in AGENTS.CUT, the header counts them",
       9, 10},
      {"cut after the deletion byte", [](Bytes& b) { b.resize(kHeader + 9 * kRecord + 1); },
       "AGENTS.DBF: record 10 is cut short (1 of its 24 bytes); the header counts 10 records, the file holds 9 whole",
       "record 10 was cut short (1 of its 24 bytes)", 9, 1},
      {"a writer killed inside its append",
       [](Bytes& b) {
         b.resize(kHeader + 9 * kRecord + 10);
         put_count(b, 9);
       },
       "AGENTS.DBF: record 10 is cut short (10 of its 24 bytes)",
       "AGENTS.DBF: record 10 was cut short (10 of its 24 bytes): the 9 whole records are kept, the piece of record "
       "10 is put aside in AGENTS.CUT",
       9, 10},
      {"cut at the end of a record", [](Bytes& b) { b.resize(kHeader + 7 * kRecord); },
       "AGENTS.DBF: the header counts 10 records, the file holds 7",
       "AGENTS.DBF: the header counted 10 records, the file holds 7: the 7 whole records are kept, the header counts "
       "them",
       7, 0},
      {"a count far past the end", [](Bytes& b) { put_count(b, 0x7FFFFFF0); },
       "AGENTS.DBF: the header counts 2147483632 records, the file holds 10",
       "the header counted 2147483632 records, the file holds 10", 10, 0},
      {"bytes after the end mark", [](Bytes& b) { b.insert(b.end(), {'x', 'y'}); }, "", "", 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_agents(dir.path(), 10);
    const std::string dbf = dir.file("AGENTS.DBF");
    Bytes before = slurp(dbf);
    ASSERT_EQ(before.size(), kHeader + 10 * kRecord + 1);
    c.damage(before);
    spill(dbf, before);

    EXPECT_EQ(checked(dir.file("agents")), c.reader_told);
    xtable::CheckReport report;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
    if (*c.reader_told) {
      ASSERT_FALSE(report.problems.empty());
      EXPECT_NE(report.problems[0].find(std::string(c.reader_told).substr(0, 40)), std::string::npos)
          << report.problems[0];
    }
    EXPECT_EQ(slurp(dbf), before) << "a reader changed the file";

    const Opened o = open_for_writing(dir.file("agents"));
    if (*c.mended)
      EXPECT_NE(o.mended.find(c.mended), std::string::npos) << o.mended;
    else
      EXPECT_EQ(o.mended, "");
    EXPECT_EQ(o.count, long(c.whole));
    EXPECT_EQ(o.names.size(), c.whole) << "the index holds a key of a record that is gone";

    const Bytes after = slurp(dbf);
    if (*c.mended) {
      ASSERT_EQ(after.size(), kHeader + c.whole * kRecord + 1);
      EXPECT_EQ(after.back(), 0x1A);
      EXPECT_EQ(get_count(after), c.whole);
      EXPECT_TRUE(std::equal(after.begin() + 32, after.end() - 1, before.begin() + 32)) << "a whole record changed";
    } else {
      EXPECT_EQ(after, before);
    }
    if (c.piece) {
      const Bytes piece = slurp(dir.file("AGENTS.CUT"));
      const auto from = before.begin() + long(kHeader + c.whole * kRecord);
      EXPECT_EQ(piece, Bytes(from, from + long(c.piece)));
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir.file("AGENTS.CUT")));
    }
    EXPECT_EQ(checked(dir.file("agents")), "");
    xtable::CheckReport mended;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &mended).ok());
    for (const std::string& p : mended.problems) ADD_FAILURE() << p;
  }
}

// Nothing of a cut record is thrown away: a piece that cannot be put aside
// stays where it is, and the header counts only the whole records.
TEST(CutTables, APieceThatCannotBePutAsideStaysInTheFile) {
  TempDir dir;
  make_agents(dir.path(), 10);
  const std::string dbf = dir.file("AGENTS.DBF");
  Bytes b = slurp(dbf);
  b.resize(kHeader + 9 * kRecord + 10);
  spill(dbf, b);
  std::filesystem::create_directory(dir.file("AGENTS.CUT"));  // no file can be written there
  const Opened o = open_for_writing(dir.file("agents"));
  EXPECT_NE(o.mended.find("record 10 was cut short (10 of its 24 bytes): the 9 whole records are kept; the piece "
                          "stays in the file, for it cannot be put aside in"),
            std::string::npos)
      << o.mended;
  EXPECT_EQ(o.count, 9);
  EXPECT_EQ(o.names.size(), 9u);
  const Bytes after = slurp(dbf);
  EXPECT_EQ(get_count(after), 9u);
  EXPECT_TRUE(std::equal(after.begin() + 32, after.end(), b.begin() + 32)) << "the piece was touched";
  EXPECT_EQ(after.size(), b.size());
}

// Another program holding a lock byte of the DBF until told to let go.
class LockHolder {
 public:
  LockHolder(const std::string& path, uint64_t offset) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = off_t(offset);
      fl.l_len = 1;
      char c = ::fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      if (::read(done[0], &c, 1) < 0) ::_exit(1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    release_fd_ = done[1];
    char c = 0;
    held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (pid_ <= 0) return;
    ::close(release_fd_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_fd_ = -1;
  bool held_ = false;
};

// An append in its middle looks like a cut end: the appender holds the
// header lock while it writes (and, in some programs, the new record's lock
// until the record is there).
TEST(CutTables, AnEndAnotherProgramIsWritingIsLeftAlone) {
  struct Case {
    const char* what;
    uint64_t lock;  // the table has a structural index: FoxPro's places
  } cases[] = {
      {"the header lock held", 0x7FFFFFFEu},
      {"the new record's lock held", 0x7FFFFFFEu - 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    make_agents(dir.path(), 10);
    const std::string dbf = dir.file("AGENTS.DBF");
    Bytes b = slurp(dbf);
    b.resize(kHeader + 9 * kRecord + 10);
    spill(dbf, b);
    LockHolder other(dbf, c.lock);
    ASSERT_TRUE(other.held());
    // The index still holds record 10's key here (the record was whole
    // once): only the count is read.
    const Opened o = open_for_writing(dir.file("agents"), false);
    EXPECT_EQ(o.mended, "");
    EXPECT_EQ(o.count, 9);
    EXPECT_EQ(slurp(dbf), b) << "bytes another program is writing were touched";
    other.release();
    EXPECT_NE(open_for_writing(dir.file("agents")).mended.find("record 10 was cut short"), std::string::npos);
  }
}

}  // namespace
