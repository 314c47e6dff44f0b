// A program that looks at a few records of a large shared table often: the
// record numbers of one key from the index alone, records read whole without
// a lock, and writes that touch no key leave the index alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/table/d4.h"
#include "tests/fixture/temp_dir.h"

namespace {

using fixture::TempDir;

// Agents with their zone (tag ZONE), name (tag NAME) and a cell no tag holds.
class ZoneRead : public ::testing::Test {
 protected:
  void SetUp() override {
    d4init(&code);
    FIELD4INFO fields[] = {{"NAME", 'C', 12, 0}, {"ZONE", 'N', 6, 0}, {"CELL", 'N', 6, 0}, {nullptr, 0, 0, 0}};
    TAG4INFO tags[] = {{"NAME", "NAME", nullptr, 0, 0}, {"ZONE", "ZONE", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
    d = d4create(&code, dir.file("agents").c_str(), fields, tags);
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    name = d4field(d, "NAME");
    zone = d4field(d, "ZONE");
    cell = d4field(d, "CELL");
    // record:            1      2      3      4      5      6
    const char* names[] = {"ANN", "BOB", "CAT", "DAN", "EVE", "FAY"};
    const int zones[] = {3, 7, 3, 12, 3, 7};
    for (int i = 0; i < 6; ++i) {
      d4append_start(d, 0);
      d4blank(d);
      f4assign(name, names[i]);
      f4assign_int(zone, zones[i]);
      f4assign_int(cell, 100 + i);
      d4append(d);
    }
    d4flush(d);
  }
  void TearDown() override { d4init_undo(&code); }

  std::vector<long> recnos(double value, long max = 16) {
    std::vector<long> out(static_cast<size_t>(max));
    long n = d4tag_recnos(d, d4tag(d, "ZONE"), value, out.data(), max);
    out.resize(static_cast<size_t>(std::max(0L, std::min(n, max))));
    return out;
  }
  // The index's change counter (offset 8 of the CDX).
  uint32_t index_counter() {
    int fd = ::open(dir.file("AGENTS.CDX").c_str(), O_RDONLY);
    uint8_t b[4] = {};
    EXPECT_EQ(::pread(fd, b, 4, 8), 4);
    ::close(fd);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }

  TempDir dir;
  CODE4 code;
  DATA4* d = nullptr;

 public:
  FIELD4 *name = nullptr, *zone = nullptr, *cell = nullptr;
};

// A child process holds one byte of a file exclusively until it is killed.
class HeldByte {
 public:
  HeldByte(const std::string& path, off_t at) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = at;
      fl.l_len = 1;
      char ok = ::fcntl(fd, F_SETLK, &fl) == 0 ? '1' : '0';
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    char c = '0';
    held_ = ::read(ready[0], &c, 1) == 1 && c == '1';
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~HeldByte() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(ZoneRead, TheIndexNamesTheRecordsOfOneKeyAndFollowsChanges) {
  EXPECT_EQ(recnos(3), (std::vector<long>{1, 3, 5}));
  EXPECT_EQ(recnos(7), (std::vector<long>{2, 6}));
  EXPECT_EQ(recnos(5), std::vector<long>{});
  // Fewer places than entries: the count still says how many there are.
  long one[1] = {0};
  EXPECT_EQ(d4tag_recnos(d, d4tag(d, "ZONE"), 3, one, 1), 3);
  EXPECT_EQ(one[0], 1);
  // Another program moves an agent from zone 3 to zone 7.
  ASSERT_EQ(0, [&] {
    pid_t pid = ::fork();
    if (pid == 0) {
      CODE4 other;
      d4init(&other);
      DATA4* t = d4open(&other, dir.file("agents").c_str());
      if (!t || d4go(t, 3) != 0) ::_exit(1);
      f4assign_int(d4field(t, "ZONE"), 7);
      ::_exit(d4flush(t) == 0 && d4close(t) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }());
  EXPECT_EQ(recnos(3), (std::vector<long>{1, 5}));
  EXPECT_EQ(recnos(7), (std::vector<long>{2, 3, 6}));
  // The table did not move.
  d4go(d, 4);
  recnos(3);
  EXPECT_EQ(d4recno(d), 4);
  // Only a numeric tag answers.
  EXPECT_LT(d4tag_recnos(d, d4tag(d, "NAME"), 3, one, 1), 0);
}

TEST_F(ZoneRead, RecordsAreReadWithoutTheirLocksAndAsTheyStandNow) {
  // A writer holds record 2's lock (FoxPro offset 0x7FFFFFFE - 2).
  HeldByte writer(dir.file("AGENTS.DBF"), 0x7FFFFFFE - 2);
  ASSERT_TRUE(writer.held());
  code.read_lock = 1;
  code.lock_attempts = 1;
  EXPECT_EQ(d4go(d, 2), r4locked) << "a locked read waits for the writer";
  code.read_lock = 0;
  code.lock_attempts = WAIT4EVER;
  ASSERT_EQ(d4go_whole(d, 2), 0);
  EXPECT_EQ(d4recno(d), 2);
  EXPECT_EQ(f4int(cell), 101);
  // Bytes changed behind the table (another program's write) are read
  // afresh, the same record again too.
  int fd = ::open(dir.file("AGENTS.DBF").c_str(), O_RDWR);
  uint8_t header[12];
  ASSERT_EQ(::pread(fd, header, 12, 0), 12);
  const off_t first = header[8] | header[9] << 8, len = header[10] | header[11] << 8;
  const off_t cell_at = first + len + 1 + 12 + 6;  // record 2: flag, NAME, ZONE, then CELL
  ASSERT_EQ(::pwrite(fd, "   555", 6, cell_at), 6);
  ::close(fd);
  ASSERT_EQ(d4go_whole(d, 2), 0);
  EXPECT_EQ(f4int(cell), 555);
  struct Case {
    long recno;
    int rc;
  } cases[] = {{6, 0}, {7, r4eof}, {0, r4eof}, {-3, r4eof}};
  for (const Case& c : cases) EXPECT_EQ(d4go_whole(d, c.recno), c.rc) << c.recno;
}

TEST_F(ZoneRead, RecordsReadAheadServeOneLookEachAndTheCurrentChangeGoesOutWithThem) {
  int fd = ::open(dir.file("AGENTS.DBF").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t header[12];
  ASSERT_EQ(::pread(fd, header, 12, 0), 12);
  const off_t first = header[8] | header[9] << 8, len = header[10] | header[11] << 8;
  // Another program's write of a record's cell.
  auto set_cell = [&](long recno, const char* six) {
    ASSERT_EQ(::pwrite(fd, six, 6, first + (recno - 1) * len + 1 + 12 + 6), 6);
  };
  auto read_ahead = [&](std::vector<long> recnos) {
    ASSERT_EQ(d4read_ahead(d, recnos.data(), long(recnos.size())), 0);
  };
  auto cell_of = [&](long recno) {
    EXPECT_EQ(d4go_whole(d, recno), 0) << recno;
    return f4int(cell);
  };
  for (long r = 1; r <= 6; ++r) ASSERT_EQ(cell_of(r), 99 + r);

  // Read ahead, then moved by another program: the record as read ahead
  // (taken whole before), once; then as it stands.
  read_ahead({6, 2, 3, 9});
  set_cell(3, "   333");
  EXPECT_EQ(cell_of(3), 102);
  EXPECT_EQ(cell_of(3), 333);
  EXPECT_EQ(cell_of(2), 101);
  EXPECT_EQ(d4go_whole(d, 9), r4eof);
  // Moved before the read ahead: bytes unlike those last taken are read
  // again and taken when the two reads agree.
  set_cell(6, "   666");
  read_ahead({6});
  EXPECT_EQ(cell_of(6), 666);
  // Any other read of the table drops what was read ahead.
  read_ahead({5});
  set_cell(5, "   555");
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(cell_of(5), 555);

  // The current record's change is written with the read ahead of its
  // neighbours, and the record is then what was written.
  ASSERT_EQ(d4go_whole(d, 4), 0);
  f4assign_int(cell, 444);
  set_cell(5, "   556");
  read_ahead({3, 4, 5});
  uint8_t written[6];
  ASSERT_EQ(::pread(fd, written, 6, first + 3 * len + 1 + 12 + 6), 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(written), 6), "   444");
  EXPECT_EQ(cell_of(5), 556);
  EXPECT_EQ(cell_of(4), 444);
  // A key changed so goes into the index.
  ASSERT_EQ(d4go_whole(d, 4), 0);
  f4assign_int(zone, 3);
  read_ahead({1, 4});
  EXPECT_EQ(recnos(3), (std::vector<long>{1, 3, 4, 5}));
  ::close(fd);
}

TEST_F(ZoneRead, AWriteOfNoKeyTakesOnlyTheRecordsLock) {
  struct Case {
    const char* what;
    FIELD4* ZoneRead::*field;
    int value;
    int rc_while_index_held;
  } cases[] = {
      {"the cell, which no tag holds", &ZoneRead::cell, 140, 0},
      {"the zone, a key", &ZoneRead::zone, 9, r4locked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t before = index_counter();
    {
      // Another program changes the index (holds its lock byte).
      HeldByte indexer(dir.file("AGENTS.CDX"), 0x7FFFFFFE);
      ASSERT_TRUE(indexer.held());
      code.lock_attempts = 1;
      ASSERT_EQ(d4go(d, 4), 0);
      f4assign_int(this->*c.field, c.value);
      EXPECT_EQ(d4flush(d), c.rc_while_index_held);
      code.lock_attempts = WAIT4EVER;
    }
    ASSERT_EQ(d4flush(d), 0);
    // Only a change of a key tells the other programs' caches to go.
    if (c.rc_while_index_held == 0)
      EXPECT_EQ(index_counter(), before);
    else
      EXPECT_GT(index_counter(), before);
    d4refresh(d);
    ASSERT_EQ(d4go(d, 4), 0);
    EXPECT_EQ(f4int(this->*c.field), c.value);
  }
  EXPECT_EQ(recnos(9), std::vector<long>{4});
}

TEST_F(ZoneRead, AChangeThatGivesTheSameBytesBackWritesNothing) {
  ASSERT_EQ(d4go(d, 2), 0);
  // Another program moves agent 2 meanwhile.
  int fd = ::open(dir.file("AGENTS.DBF").c_str(), O_RDWR);
  uint8_t header[12];
  ASSERT_EQ(::pread(fd, header, 12, 0), 12);
  const off_t first = header[8] | header[9] << 8, len = header[10] | header[11] << 8;
  ASSERT_EQ(::pwrite(fd, "   777", 6, first + len + 1 + 12 + 6), 6);
  ::close(fd);
  // Values assigned as they stood: nothing to write, the other's move stays.
  f4assign_int(cell, 101);
  f4assign(name, "BOB");
  EXPECT_EQ(d4flush(d), 0);
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(f4int(cell), 777);
  // A real change is written whole.
  f4assign_int(cell, 778);
  EXPECT_EQ(d4flush(d), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(f4int(cell), 778);
}

TEST_F(ZoneRead, AHeldChangeWaitsForTheNextFlushWhereverTheTableStands) {
  int fd = ::open(dir.file("AGENTS.DBF").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  uint8_t header[12];
  ASSERT_EQ(::pread(fd, header, 12, 0), 12);
  const off_t first = header[8] | header[9] << 8, len = header[10] | header[11] << 8;
  auto cell_on_file = [&](long recno) {
    char six[7] = {};
    EXPECT_EQ(::pread(fd, six, 6, first + (recno - 1) * len + 1 + 12 + 6), 6);
    return std::atoi(six);
  };
  const long around[] = {3, 4, 5};

  // Held, the table reads on: nothing is written until the flush, made on
  // another record.
  ASSERT_EQ(d4go_whole(d, 4), 0);
  f4assign_int(cell, 444);
  ASSERT_EQ(d4hold(d), 0);
  ASSERT_EQ(d4read_ahead(d, around, 3), 0);
  ASSERT_EQ(d4go_whole(d, 3), 0);
  ASSERT_EQ(d4go(d, 5), 0);
  EXPECT_EQ(cell_on_file(4), 103);
  ASSERT_EQ(d4flush(d), 0);
  EXPECT_EQ(cell_on_file(4), 444);
  EXPECT_EQ(d4recno(d), 5);
  ASSERT_EQ(d4go_whole(d, 4), 0);
  EXPECT_EQ(f4int(cell), 444);

  // Back on the record by any move, the program sees its change, which the
  // next move writes as any change of the current record.
  f4assign_int(cell, 445);
  ASSERT_EQ(d4hold(d), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  d4tag_select(d, d4tag(d, "NAME"));
  ASSERT_EQ(d4seek(d, "DAN"), 0);
  EXPECT_EQ(f4int(cell), 445);
  EXPECT_EQ(cell_on_file(4), 444);
  ASSERT_EQ(d4go(d, 2), 0);
  EXPECT_EQ(cell_on_file(4), 445);
  d4tag_select(d, nullptr);

  // A held change of a key reaches the index with the flush.
  ASSERT_EQ(d4go(d, 4), 0);
  f4assign_int(zone, 9);
  ASSERT_EQ(d4hold(d), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  EXPECT_EQ(recnos(9), std::vector<long>{});
  ASSERT_EQ(d4flush(d), 0);
  EXPECT_EQ(recnos(9), std::vector<long>{4});

  // Holding another record's change writes the first.
  ASSERT_EQ(d4go(d, 2), 0);
  f4assign_int(cell, 222);
  ASSERT_EQ(d4hold(d), 0);
  ASSERT_EQ(d4go(d, 6), 0);
  f4assign_int(cell, 666);
  ASSERT_EQ(d4hold(d), 0);
  EXPECT_EQ(cell_on_file(2), 222);
  EXPECT_EQ(cell_on_file(6), 105);

  // A lock that stays refused keeps the change held for a later flush.
  {
    HeldByte writer(dir.file("AGENTS.DBF"), 0x7FFFFFFE - 6);
    ASSERT_TRUE(writer.held());
    code.lock_attempts = 1;
    EXPECT_EQ(d4flush(d), r4locked);
    code.lock_attempts = WAIT4EVER;
    e4set(&code, 0);
  }
  EXPECT_EQ(cell_on_file(6), 105);
  ASSERT_EQ(d4go(d, 1), 0);
  ASSERT_EQ(d4flush(d), 0);
  EXPECT_EQ(cell_on_file(6), 666);

  // The close writes a change still held.
  ASSERT_EQ(d4go(d, 3), 0);
  f4assign_int(cell, 333);
  ASSERT_EQ(d4hold(d), 0);
  ASSERT_EQ(d4go(d, 1), 0);
  ASSERT_EQ(d4close(d), 0);
  d = nullptr;
  EXPECT_EQ(cell_on_file(3), 333);
  ::close(fd);
}

}  // namespace
