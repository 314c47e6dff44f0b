// Keys the way people are named, in leaves Harbour packed: a name that
// continues another past a blank ("Caller 000010" and "Caller 000010 Jr")
// shares the blank with it. The game changes such a tag while Harbour holds
// the table open, and every tag stays where Harbour found it; and both
// encoders write the same leaf for the same keys.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/table/cdx_page.h"
#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/fixture/temp_dir.h"
#include "tests/table/peer.h"

using fixture::TempDir;
using tabletest::PeerProcess;
using tabletest::run_peer;

namespace {

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would run on without a peer.
#define NEED_PEER()                                                                   \
  do {                                                                                \
    if (tabletest::peer_program().empty()) GTEST_SKIP() << tabletest::peer_missing(); \
  } while (0)

// The number is padded with zeros to six digits: caller(7, " Sr") is "Caller 000007 Sr". The
// longest name used here, such as "Caller 000003 Jr Jr", has 19 characters and so fits the 20 of
// the NAME field uncut.
std::string caller(int i, const char* suffix = "") {
  char b[40];
  std::snprintf(b, sizeof b, "Caller %06d%s", i, suffix);
  return b;
}

// Harbour's verify (which seeks every record's key), xbase-check and the
// store's own check all find the table sound.
void expect_three_checkers_pass(const TempDir& dir, const std::string& table) {
  auto v = run_peer(dir.path(), {"verify", table});
  EXPECT_EQ(v.status, 0) << v.out;
  std::string out;
  // -1 here means xbase-check could not be run, and the other two checkers then decide alone.
  int st = tabletest::run_xbase_check(dir.file(table), &out);
  if (st != -1) {
    EXPECT_EQ(st, 0) << out;
  }
  xtable::CheckReport report;
  xtable::Status s = xtable::check_table(dir.file(table), false, &report);
  ASSERT_TRUE(s.ok()) << s.message;
  for (auto& p : report.problems) ADD_FAILURE() << p;
}

uint64_t file_size(const std::string& path) { return std::filesystem::file_size(path); }

TEST(PeerKeys, NamesThatContinueAnotherPastABlankKeepEveryTagWhereHarbourFindsIt) {
  NEED_PEER();
  // Records 1 to 2500 get the plain names and 2501 to 5000 the same names with " Jr", so each
  // plain key is followed in the tag by one that continues it past a blank.
  const int pairs = 2500;
  for (bool reindexed : {false, true}) {
    SCOPED_TRACE(reindexed ? "leaves laid out by Harbour's reindex" : "leaves split by Harbour's appends");
    TempDir dir;
    auto made = run_peer(dir.path(), {"create", "AGENTS", "NAME:C:20", "SCORE:N:8", "ZONE:N:3", "--tag", "NAME:NAME",
                                      "--tag", "SCORE:SCORE:desc"});
    ASSERT_EQ(made.status, 0) << made.out;
    auto a = run_peer(dir.path(), {"append", "AGENTS", std::to_string(pairs), "NAME=Caller {i}", "SCORE={i}", "ZONE=1"});
    ASSERT_EQ(a.status, 0) << a.out;
    a = run_peer(dir.path(), {"append", "AGENTS", std::to_string(pairs), "NAME=Caller {i} Jr", "SCORE={i}", "ZONE=2"});
    ASSERT_EQ(a.status, 0) << a.out;
    if (reindexed) {
      auto r = run_peer(dir.path(), {"reindex", "AGENTS"});
      ASSERT_EQ(r.status, 0) << r.out;
    }
    const std::string cdx = dir.file("AGENTS.CDX");
    const auto headers = tabletest::tag_header_offsets(cdx);
    ASSERT_EQ(headers.size(), 2u);
    // Taken before the hold starts, so the later comparisons are with the index as Harbour finds
    // it when it opens the table.
    const uint64_t size_before = file_size(cdx);

    // Harbour holds the table open (and its last record) while the game
    // appends, renames and deletes agents named the same way.
    PeerProcess hold(dir.path(), {"hold", "AGENTS", "record", "-", std::to_string(2 * pairs)});
    // The line is printed once the peer has its hold; going on without reading it would let the
    // changes below run before the table is open elsewhere.
    ASSERT_EQ(hold.line(), "held");
    std::vector<std::string> renamed;
    {
      CODE4 code;
      d4init(&code);
      DATA4* d = d4open(&code, dir.file("agents").c_str());
      ASSERT_NE(d, nullptr) << e4text_last(&code);
      FIELD4* name = d4field(d, "NAME");
      FIELD4* score = d4field(d, "SCORE");
      // i * 7 stays at or below 2100, so each new name meets one already in the tag. An odd i
      // continues it ("Caller 000007 Sr", score 9001), while an even i repeats it exactly ("Caller
      // 000014"), which gives duplicate keys that differ only in their record number.
      for (int i = 1; i <= 300; ++i) {
        d4append_start(d, 0);
        d4blank(d);
        f4assign(name, caller(i * 7, i % 2 ? " Sr" : "").c_str());
        f4assign_long(score, 9000 + i);
        ASSERT_EQ(d4append(d), 0) << e4text_last(&code);
      }
      // The last record renamed is 4997. The bound keeps the loop off record 5000, which the peer
      // holds.
      for (int r = 3; r < 2 * pairs - 1; r += 11) {
        ASSERT_EQ(d4go(d, r), 0);
        renamed.push_back(caller(r, " Jr Jr"));
        f4assign(name, renamed.back().c_str());
        f4assign_long(score, -r);
        ASSERT_EQ(d4flush(d), 0) << e4text_last(&code);
      }
      // Also stops short of the held record 5000. The steps of 11 and 13 meet now and then, so
      // some records, 135 for one, are both renamed and deleted.
      for (int r = 5; r < 2 * pairs; r += 13) {
        ASSERT_EQ(d4go(d, r), 0);
        d4delete(d);
      }
      ASSERT_EQ(d4flush(d), 0) << e4text_last(&code);
      d4init_undo(&code);
    }
    // Compared while the hold is still on: a program that has the table open may go on using the
    // offsets it read earlier, so they must still lead to the same tags.
    EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
    EXPECT_GE(file_size(cdx), size_before) << "the index was cut";
    expect_three_checkers_pass(dir, "AGENTS");
    // 455 records were renamed, so the middle one is number 227 counting from 0: record 3 + 227 *
    // 11 = 2500, now "Caller 002500 Jr Jr". The deletions pass it by, as 2500 - 5 is no multiple
    // of 13.
    auto g = run_peer(dir.path(), {"get", "AGENTS", "NAME", renamed[renamed.size() / 2], "SCORE"});
    EXPECT_EQ(g.status, 0) << g.out;
    g = run_peer(dir.path(), {"get", "AGENTS", "NAME", caller(7, " Sr"), "SCORE"});
    EXPECT_EQ(g.out, "SCORE=9001\n");
    // Harbour now adds keys to leaves the store has rewritten, with the first peer still holding
    // the table; the second round of checks below covers this mix of both writers.
    a = run_peer(dir.path(), {"append", "AGENTS", "200", "NAME=Caller {i} Sr", "SCORE={i}", "ZONE=3"});
    EXPECT_EQ(a.status, 0) << a.out;
    hold.close_input();
    EXPECT_EQ(hold.wait(), 0) << hold.rest();
    EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
    expect_three_checkers_pass(dir, "AGENTS");
  }
}

// The bytes of a file.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void spill(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
// The top byte is cast before the shift, since 0x80 or more would otherwise be shifted into the
// sign bit of an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The root page of tag K of the CDX at path ("" when it cannot be found).
std::string root_page(const std::string& path) {
  auto f = slurp(path);
  auto headers = tabletest::tag_header_offsets(path);
  if (!headers.count("K") || headers["K"] + 1024 > f.size()) return "";
  // The first four bytes of a tag's header are the offset of its root page.
  uint32_t root = le32(f.data() + headers["K"]);
  if (uint64_t(root) + 512 > f.size()) return "";
  return std::string(reinterpret_cast<const char*>(f.data() + root), 512);
}

// Breaks the dump into rows of 32 bytes, 16 for a page, so that a failed comparison of two pages
// shows which rows differ instead of one long line.
std::string hex(const std::string& page) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < page.size(); ++i) {
    if (i % 32 == 0) out += "\n";
    out += digits[static_cast<unsigned char>(page[i]) >> 4];
    out += digits[static_cast<unsigned char>(page[i]) & 15];
  }
  return out;
}

// Harbour and the store, given the same keys in the same order, write the
// same leaf, and the store encodes Harbour's leaf again to the same bytes.
TEST(PeerKeys, BothEncodersWriteTheSameLeafForEveryShapeOfKey) {
  NEED_PEER();
  struct Shape {
    const char* what;
    bool numeric;
    // Appended in this order to both tables. A leaf stores record numbers beside the keys, so the
    // same values in another order would give other bytes. Some values repeat, either outright
    // ("Bob Smith") or once padded to 12 ("AB" and "AB  "), which also tests the order of equal
    // keys.
    std::vector<std::string> values;
  } shapes[] = {
      {"trailing blanks", false, {"AB", "AB  ", "A B", "AB C", "ABC", "A", "AB   C"}},
      {"a key that begins the next", false, {"Bob", "Bob Smith", "Bob Smithson", "Bo", "Bob S", "B", "Bob Smith"}},
      {"keys of all blanks", false, {"", " ", "A", "", " A", "            "}},
      {"bytes above 0x7F", false, {"\x80", "\xff\xfe", "Caf\x82", "\xdb\xdb\xdb", "\xe1 \xe1", "z", "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"}},
      {"numeric keys with NUL pad", true, {"0", "1", "-1", "0.25", "-0.5", "256", "65536", "-65536", "1234567.89", "2", "1"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    const std::string field = shape.numeric ? "K:N:10:2" : "K:C:12";
    auto made = run_peer(dir.path(), {"create", "HB", field, "--tag", "K:K"});
    ASSERT_EQ(made.status, 0) << made.out;
    for (const std::string& v : shape.values) {
      // One run of the peer for each value, so the record numbers follow the list.
      auto a = run_peer(dir.path(), {"append", "HB", "1", "K=" + v});
      ASSERT_EQ(a.status, 0) << a.out;
    }
    {
      CODE4 code;
      d4init(&code);
      FIELD4INFO fields[] = {{"K", char(shape.numeric ? 'N' : 'C'), shape.numeric ? 10 : 12, shape.numeric ? 2 : 0},
                             {nullptr, 0, 0, 0}};
      TAG4INFO tags[] = {{"K", "K", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
      DATA4* d = d4create(&code, dir.file("gm").c_str(), fields, tags);
      ASSERT_NE(d, nullptr) << e4text_last(&code);
      FIELD4* k = d4field(d, "K");
      for (const std::string& v : shape.values) {
        d4append_start(d, 0);
        d4blank(d);
        // The peer got the number as text and the store gets it as a double; both must end as the
        // same 8-byte key. "1234567.89" takes up the whole width of the N 10.2 field.
        if (shape.numeric) f4assign_double(k, std::stod(v));
        else f4assign(k, v.c_str());
        ASSERT_EQ(d4append(d), 0) << e4text_last(&code);
      }
      d4close(d);
      // The store finds every key in Harbour's tag.
      DATA4* hb = d4open(&code, dir.file("hb").c_str());
      ASSERT_NE(hb, nullptr) << e4text_last(&code);
      d4tag_select(hb, d4tag(hb, "K"));
      for (const std::string& v : shape.values) {
        if (shape.numeric) {
          EXPECT_EQ(d4seek_double(hb, std::stod(v)), 0) << v;
        } else {
          // Filled up to the whole key length, so that "Bo" is sought as "Bo" and ten blanks and
          // the beginning of "Bob" cannot stand in for it.
          std::string padded = (v + std::string(12, ' ')).substr(0, 12);
          EXPECT_EQ(d4seek(hb, padded.c_str()), 0) << v;
        }
      }
      d4init_undo(&code);
    }
    const std::string theirs = root_page(dir.file("HB.CDX")), ours = root_page(dir.file("GM.CDX"));
    // root_page returns an empty string when it finds no page. Checking the sizes first keeps two
    // unreadable files from comparing as equal.
    ASSERT_EQ(theirs.size(), 512u);
    ASSERT_EQ(ours.size(), 512u);
    EXPECT_EQ(hex(ours), hex(theirs)) << "the store's leaf differs from Harbour's";
    // A numeric key is 8 bytes padded with NUL, a character key the field's 12 bytes padded with
    // blanks. Decoding and encoding must be given the same pair, as the page's trailing counts
    // refer to that pad byte.
    const int keylen = shape.numeric ? 8 : 12;
    const uint8_t pad = shape.numeric ? 0 : ' ';
    xtable::Node node;
    std::string why;
    ASSERT_TRUE(xtable::decode_node(reinterpret_cast<const uint8_t*>(theirs.data()), keylen, pad, &node, &why)) << why;
    // All values, duplicates included, sit in this one page, so comparing the root pages compares
    // the tags' whole contents.
    ASSERT_EQ(node.entries.size(), shape.values.size());
    uint8_t again[512];
    // Encoding the decoded entries again tests the leaf encoder by itself. If the comparison above
    // fails and this one passes, the difference comes from the entries the store's appends built
    // up, not from how it packs them.
    ASSERT_TRUE(xtable::encode_leaf(node, keylen, pad, again));
    EXPECT_EQ(hex(std::string(reinterpret_cast<const char*>(again), 512)), hex(theirs))
        << "Harbour's leaf encoded again by the store differs";
    expect_three_checkers_pass(dir, "GM");
    expect_three_checkers_pass(dir, "HB");
  }
}

// Pages of a tag's tree, by offset, walked from the root its header names.
std::map<uint32_t, std::string> tree_pages(const std::vector<uint8_t>& f, uint32_t header, int keylen) {
  std::map<uint32_t, std::string> out;
  std::vector<uint32_t> todo{le32(f.data() + header)};
  // The limit on pages and the check for offsets already visited end the walk even when damaged
  // pointers form a loop.
  while (!todo.empty() && out.size() < 100000) {
    uint32_t off = todo.back();
    todo.pop_back();
    // An offset beyond the file is passed over; the sum is made in 64 bits, so a large offset
    // cannot wrap round and seem to fit.
    if (uint64_t(off) + 512 > f.size() || out.count(off)) continue;
    const uint8_t* p = f.data() + off;
    out[off] = std::string(reinterpret_cast<const char*>(p), 512);
    // Bit 2 marks a leaf, and a leaf has no children to follow.
    if (p[0] & 2) continue;
    unsigned n = p[2] | p[3] << 8;
    // An entry of an inner page is the key, a 4-byte record number and a 4-byte child offset. With
    // 20-byte keys that makes 28 bytes, so at most 17 fit after the 12-byte head (12 + 17 * 28 =
    // 488); the second condition stops there even if the page's count says more.
    for (unsigned i = 0; i < n && 12 + (i + 1) * unsigned(keylen + 8) <= 512; ++i) {
      const uint8_t* c = p + 12 + i * unsigned(keylen + 8) + unsigned(keylen) + 4;
      // Child offsets are stored high byte first, unlike the root offset in the header, which le32
      // reads.
      todo.push_back(uint32_t(c[0]) << 24 | c[1] << 16 | c[2] << 8 | c[3]);
    }
  }
  return out;
}

// What a program changing the table does while another has it open: a
// repair of a damaged tag, of an index a killed writer left half-changed,
// xbase-check --reindex and a pack all keep every tag header where it was
// and the file whole, and a repair of one tag leaves the others' pages.
TEST(PeerKeys, RepairsAndRebuildsWhileTheTableIsOpenElsewhereMoveNoTagHeader) {
  NEED_PEER();
  struct Case {
    const char* what;
    bool harbour_holds;  // else another game process has the table open
    // Runs before anyone else opens the table, and may be null; act runs while the other program
    // has it open.
    std::function<void(const TempDir&)> damage;
    std::function<void(const TempDir&)> act;
    // Set only where a single tag is damaged. In the other cases more than one tag may be written
    // again, so just the headers and the file size are compared.
    bool other_tags_kept;
  };
  auto rename_one = [](const TempDir& dir) {
    CODE4 code;
    d4init(&code);
    DATA4* d = d4open(&code, dir.file("agents").c_str());
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    d4tag_select(d, d4tag(d, "NAME"));
    // With NAME damaged this seek is still expected to find the key. The change then goes to
    // record 40 by number, and its flush has to replace the old key in that same tag.
    EXPECT_EQ(d4seek(d, caller(40).c_str()), 0) << e4text_last(&code);
    ASSERT_EQ(d4go(d, 40), 0);
    f4assign(d4field(d, "NAME"), caller(40, " Jr Jr").c_str());
    EXPECT_EQ(d4flush(d), 0) << e4text_last(&code);
    d4init_undo(&code);
  };
  const Case cases[] = {
      {"a damaged leaf met by a change", true,
       [](const TempDir& dir) {
         auto f = slurp(dir.file("AGENTS.CDX"));
         uint32_t header = tabletest::tag_header_offsets(dir.file("AGENTS.CDX"))["NAME"];
         // The map is ordered by offset, so the leaf with the lowest offset in the file is the one
         // damaged. A type byte of exactly 2 is a leaf that is not the root.
         for (auto& [off, page] : tree_pages(f, header, 20))
           if (static_cast<unsigned char>(page[0]) == 2) {  // a leaf
             // Makes the leaf's entry count 0x7FFF, or 32767, far more than 512 bytes can hold.
             f[off + 2] = 0xFF;
             f[off + 3] = 0x7F;
             break;
           }
         spill(dir.file("AGENTS.CDX"), f);
       },
       rename_one, true},
      {"an index left half-changed", true,
       [](const TempDir& dir) { spill(dir.file("AGENTS.CHG"), {'C', 'H', 'N', 'G'}); }, rename_one, false},
      {"xbase-check --reindex", true, nullptr,
       [](const TempDir& dir) {
         std::string out;
         int st = tabletest::run_xbase_check("--reindex " + dir.file("agents"), &out);
         // Without the tool nothing is rebuilt, and the checks that follow look at an unchanged
         // table.
         if (st == -1) return;
         EXPECT_EQ(st, 0) << out;
         EXPECT_NE(out.find("below its own header"), std::string::npos) << out;
       },
       false},
      {"a pack", false, nullptr,
       [](const TempDir& dir) {
         CODE4 code;
         d4init(&code);
         DATA4* d = d4open(&code, dir.file("agents").c_str());
         ASSERT_NE(d, nullptr) << e4text_last(&code);
         // Deletes 177 records, 2 to 2994, which leaves 2823 for the pack to keep.
         for (long r = 2; r < 3000; r += 17) {
           d4go(d, r);
           d4delete(d);
         }
         EXPECT_EQ(d4pack(d), 0) << e4text_last(&code);
         d4init_undo(&code);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(run_peer(dir.path(), {"create", "AGENTS", "NAME:C:20", "SCORE:N:8", "--tag", "NAME:NAME", "--tag",
                                    "SCORE:SCORE:desc"})
                  .status,
              0);
    ASSERT_EQ(run_peer(dir.path(), {"append", "AGENTS", "1500", "NAME=Caller {i}", "SCORE={i}"}).status, 0);
    ASSERT_EQ(run_peer(dir.path(), {"append", "AGENTS", "1500", "NAME=Caller {i} Jr", "SCORE={i}"}).status, 0);
    ASSERT_EQ(run_peer(dir.path(), {"reindex", "AGENTS"}).status, 0);
    const std::string cdx = dir.file("AGENTS.CDX");
    const auto headers = tabletest::tag_header_offsets(cdx);
    ASSERT_EQ(headers.size(), 2u);
    if (c.damage) c.damage(dir);
    // Read after the damage, so the comparisons measure what act did and not what damage did.
    const auto f0 = slurp(cdx);
    const auto score_pages = tree_pages(f0, headers.at("SCORE"), 8);
    std::unique_ptr<PeerProcess> hold;
    // go keeps the other process waiting: nothing is written to it, and closing the parent's write
    // end makes the child's read return 0. The child closes its own copy of that end first, or its
    // read would never finish.
    int go[2] = {-1, -1};
    pid_t other = -1;
    if (c.harbour_holds) {
      hold = std::make_unique<PeerProcess>(dir.path(), std::vector<std::string>{"hold", "AGENTS", "record", "-", "3000"});
      ASSERT_EQ(hold->line(), "held");
    } else {
      int ready[2];
      ASSERT_EQ(::pipe(go), 0);
      ASSERT_EQ(::pipe(ready), 0);
      other = ::fork();
      if (other == 0) {
        ::close(go[1]);
        ::close(ready[0]);
        CODE4 code;
        d4init(&code);
        DATA4* d = d4open(&code, dir.file("agents").c_str());
        char b = d ? 'y' : 'n';
        // Reports whether the open worked, then keeps the table open until the parent closes go.
        // The child leaves through _exit, so the destructors of the test's locals, dir among them,
        // do not run in it. Status 3 means a pipe call failed, 2 that the table did not open.
        if (::write(ready[1], &b, 1) != 1 || ::read(go[0], &b, 1) < 0) ::_exit(3);
        ::_exit(d ? 0 : 2);
      }
      ::close(go[0]);
      ::close(ready[1]);
      char b = 0;
      // Blocks until the child has tried its open, so act cannot start ahead of it.
      ASSERT_EQ(::read(ready[0], &b, 1), 1);
      ::close(ready[0]);
      ASSERT_EQ(b, 'y') << "the other process could not open the table";
    }
    c.act(dir);
    const auto f1 = slurp(cdx);
    EXPECT_EQ(tabletest::tag_header_offsets(cdx), headers) << "a tag header moved";
    EXPECT_GE(f1.size(), f0.size()) << "the index was cut";
    if (c.other_tags_kept) {
      // An equal root offset shows that the SCORE tree was not built anew elsewhere; the next
      // check then compares its pages by offset and content.
      EXPECT_EQ(le32(f1.data() + headers.at("SCORE")), le32(f0.data() + headers.at("SCORE")));
      EXPECT_TRUE(tree_pages(f1, headers.at("SCORE"), 8) == score_pages) << "another tag's pages changed";
    }
    if (hold) {
      hold->close_input();
      // The holder must also end well by itself: a status other than 0 fails the case even when
      // the files are sound.
      EXPECT_EQ(hold->wait(), 0) << hold->rest();
    } else {
      ::close(go[1]);
      int st = 0;
      ::waitpid(other, &st, 0);
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    expect_three_checkers_pass(dir, "AGENTS");
  }
}

}  // namespace
