// Tags of tables with thousands of records (several levels of interior
// nodes) stay right through appends, key changes, deletions and packs, as
// seen by the engine, by the tests' own CDX reader and by the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "platform/table/cdx.h"
#include "platform/table/d4.h"
#include "platform/table/key.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"

using tabletest::AgentTable;
using xtable::TagBuild;
using fixture::TempDir;

namespace {

struct Row {
  std::string name;
  long score;
  long zone;
  bool deleted = false;
};

std::string pad12(const std::string& s) { return (s + std::string(12, ' ')).substr(0, 12); }

class BigTable : public ::testing::Test {
 protected:
  void SetUp() override {
    d4init(&code);
    d = AgentTable::create(&code, dir.file("agents"), false, true);  // SCORE descending
    ASSERT_NE(d, nullptr) << e4text_last(&code);
  }
  void TearDown() override { d4init_undo(&code); }

  std::string random_name() {
    static const char* syll[] = {"ZOR", "AX", "B", "QUI", "MEL", "T", "RAN", "O", "VEX", "KA"};
    std::string s;
    int parts = 1 + int(rng() % 4);
    for (int i = 0; i < parts; ++i) s += syll[rng() % 10];
    return s.substr(0, 12);
  }
  void append_random(int n) {
    for (int i = 0; i < n; ++i) {
      Row r{random_name(), long(rng() % 20001) - 10000, long(rng() % 100)};
      AgentTable::append(d, r.name, r.score, r.zone);
      rows.push_back(r);
    }
  }
  // Every tag as the engine walks it, as the second reader decodes it and
  // as the rows say it must be; and the checker finds nothing.
  void expect_consistent() {
    ASSERT_EQ(d4reccount(d), long(rows.size()));
    d4flush(d);
    std::vector<std::pair<std::string, unsigned>> want_name, want_score, want_zone;
    for (size_t i = 0; i < rows.size(); ++i) {
      unsigned rec = unsigned(i + 1);
      want_name.push_back({pad12(rows[i].name), rec});
      want_score.push_back({xtable::numeric_key(double(rows[i].score)), rec});
      want_zone.push_back({xtable::numeric_key(double(rows[i].zone)), rec});
    }
    std::sort(want_name.begin(), want_name.end());
    std::sort(want_score.begin(), want_score.end());
    std::sort(want_zone.begin(), want_zone.end());

    std::vector<tabletest::TagDump> tags;
    std::string why;
    ASSERT_TRUE(tabletest::read_cdx(dir.file("AGENTS.CDX"), {"SCORE", "ZONE"}, &tags, &why)) << why;
    ASSERT_EQ(tags.size(), 3u);
    for (auto& t : tags) {
      SCOPED_TRACE(t.name);
      auto& want = t.name == "NAME" ? want_name : t.name == "SCORE" ? want_score : want_zone;
      EXPECT_TRUE(t.entries == want);
      EXPECT_EQ(t.descending, t.name == "SCORE");
    }
    // The engine's walk in tag order, forwards and backwards.
    d4tag_select(d, d4tag(d, "NAME"));
    std::vector<long> fwd, back;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) fwd.push_back(d4recno(d));
    for (d4bottom(d); !d4bof(d); ) {
      back.push_back(d4recno(d));
      if (d4skip(d, -1) == r4bof) break;
    }
    std::reverse(back.begin(), back.end());
    ASSERT_EQ(fwd.size(), want_name.size());
    for (size_t i = 0; i < fwd.size(); ++i) ASSERT_EQ(unsigned(fwd[i]), want_name[i].second) << i;
    EXPECT_EQ(fwd, back);
    // The descending tag from its highest key: the stored order reversed.
    d4tag_select(d, d4tag(d, "SCORE"));
    std::vector<unsigned> high_first, want_high_first;
    for (d4top(d); !d4eof(d); d4skip(d, 1)) high_first.push_back(unsigned(d4recno(d)));
    for (auto it = want_score.rbegin(); it != want_score.rend(); ++it) want_high_first.push_back(it->second);
    EXPECT_TRUE(high_first == want_high_first);
    for (size_t i = 0; i < rows.size(); i += 53) {
      ASSERT_EQ(d4seek_double(d, double(rows[i].score)), 0) << rows[i].score;
      ASSERT_EQ(f4long(d4field(d, "SCORE")), rows[i].score);
      // The first of its equals in tag order: one back is a higher key.
      if (d4skip(d, -1) == 0) {
        ASSERT_GT(f4long(d4field(d, "SCORE")), rows[i].score);
      }
    }
    d4tag_select(d, d4tag(d, "NAME"));
    // Seeks find every name on its first record.
    for (size_t i = 0; i < rows.size(); i += 37) {
      ASSERT_EQ(d4seek(d, rows[i].name.c_str()), 0) << rows[i].name;
      ASSERT_EQ(std::string(f4str(d4field(d, "NAME"))).substr(0, rows[i].name.size()), rows[i].name);
    }
    xtable::CheckReport report;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
    for (auto& p : report.problems) ADD_FAILURE() << p;
  }

  TempDir dir;
  CODE4 code;
  DATA4* d = nullptr;
  std::vector<Row> rows;
  std::mt19937 rng{12345};
};

TEST_F(BigTable, ThousandsOfAppendsBuildDeepTrees) {
  append_random(6000);
  expect_consistent();
}

TEST_F(BigTable, KeyChangesDeletionsAndPacksKeepEveryTag) {
  append_random(3000);
  FIELD4* name = d4field(d, "NAME");
  FIELD4* score = d4field(d, "SCORE");
  d4tag_select(d, nullptr);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 1500; ++i) {
      long rec = long(rng() % rows.size()) + 1;
      d4go(d, rec);
      Row& r = rows[size_t(rec - 1)];
      switch (rng() % 4) {
        case 0:
          r.name = random_name();
          f4assign(name, r.name.c_str());
          break;
        case 1:
          r.score = long(rng() % 20001) - 10000;
          f4assign_long(score, r.score);
          break;
        case 2:
          r.name = "AAAA";  // many equal keys
          f4assign(name, r.name.c_str());
          break;
        default:
          d4delete(d);
          r.deleted = true;
      }
    }
    append_random(500);
    expect_consistent();
    if (HasFatalFailure()) return;
    ASSERT_EQ(d4pack(d), 0);
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Row& r) { return r.deleted; }), rows.end());
    expect_consistent();
    if (HasFatalFailure()) return;
  }
  // Emptying the table through key changes to one end and deletions.
  for (long rec = 1; rec <= long(rows.size()); ++rec) {
    d4go(d, rec);
    d4delete(d);
  }
  ASSERT_EQ(d4pack(d), 0);
  rows.clear();
  expect_consistent();
}

// A bulk build's order is (key bytes, record number) whatever the keys
// share: a long common beginning, differences only past the first eight
// bytes after it, keys shorter than eight bytes, bytes above 0x7F, equal
// keys gathered out of record order.
TEST(TagBuildSort, OrdersByKeyBytesThenRecordNumber) {
  struct Case {
    const char* what;
    int keylen;
    std::vector<std::string> keys;  // gathered for records 1, 2, ... unless recnos say otherwise
    std::vector<uint32_t> recnos;
  };
  std::mt19937 rng(7);
  auto random_keys = [&](const std::string& prefix, int keylen, int n, int alphabet) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
      std::string k = prefix;
      while (int(k.size()) < keylen) k += char('A' + rng() % unsigned(alphabet));
      keys.push_back(k);
    }
    return keys;
  };
  std::vector<Case> cases = {
      {"already in order", 4, {"AAAA", "AAAB", "BBBB"}, {}},
      {"reversed", 4, {"DDDD", "CCCC", "BBBB", "AAAA"}, {}},
      {"all keys equal, records out of order", 6, {"SAME  ", "SAME  ", "SAME  ", "SAME  "}, {9, 3, 7, 1}},
      {"a long common beginning", 36, random_keys("Caller 0000000000", 36, 500, 3), {}},
      {"differences only past eight bytes", 24, random_keys("XY", 24, 400, 2), {}},
      {"keys of two bytes", 2, random_keys("", 2, 300, 5), {}},
      {"bytes above 0x7F sort after ASCII", 3, {"\xC4" "AA", "ZZZ", "\x80" "BB", "AAA"}, {}},
      {"equal heads, equal rests, recno decides", 12,
       {"Caller 1  ab", "Caller 1  aa", "Caller 1  ab", "Caller 1  aa"}, {4, 3, 2, 1}},
      // Thousands of entries in record order: sorted a byte at a time.
      {"many eight-byte keys, many equal", 8, random_keys("A", 8, 9000, 3), {}},
      {"many long keys, equal heads, different rests", 20, random_keys("Agent ", 20, 9000, 2), {}},
      {"many keys, one byte varies", 8, random_keys("NUMBER ", 8, 6000, 4), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TagBuild b;
    b.keylen = c.keylen;
    std::vector<std::pair<std::string, uint32_t>> want;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      uint32_t rec = c.recnos.empty() ? uint32_t(i + 1) : c.recnos[i];
      ASSERT_EQ(int(c.keys[i].size()), c.keylen);
      std::memcpy(b.add(rec), c.keys[i].data(), c.keys[i].size());
      want.push_back({c.keys[i], rec});
    }
    std::sort(want.begin(), want.end(), [](const auto& x, const auto& y) {
      int k = std::memcmp(x.first.data(), y.first.data(), x.first.size());
      return k < 0 || (k == 0 && x.second < y.second);
    });
    b.sort();
    ASSERT_EQ(b.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(b.key(i)), size_t(c.keylen)), want[i].first) << i;
      ASSERT_EQ(b.recnos[i], want[i].second) << i;
    }
  }
}

}  // namespace

// A numeric field's text reads as its number whether it is a plain whole
// number (read directly) or anything else (read as a decimal text): the
// key of each is the key of its value.
TEST(NumericText, WholeNumbersAndOtherTextsReadAsTheirValues) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"       0", 0},      {"      -0", -0.0},       {"      42", 42},   {"     -42", -42},
      {"+7      ", 7},      {"00000012", 12},         {"        ", 0},    {"   12.50", 12.5},
      {"  -1.5e2", -150},   {"   1 2  ", 12},         {"      9.", 9},    {"999999999999999", 999999999999999.0},
      {"1234567890123456", 1234567890123456.0},       {"  -", 0},         {"12x", 12},
  };
  for (const auto& c : cases) {
    const double got = xtable::parse_numeric(c.text, int(std::strlen(c.text)));
    EXPECT_EQ(got, c.value) << "'" << c.text << "'";
    EXPECT_EQ(xtable::numeric_key(got), xtable::numeric_key(c.value)) << "'" << c.text << "'";
  }
}
