// Leaves packed either way are read alike. A key's shared bytes may reach
// into the previous key's pad bytes ("AB C" after "AB" shares A, B and the
// blank) or stop where they begin (as this store wrote leaves before): the
// store's readers, its checker and xbase-check take both, and the store
// writes the first.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/table/cdx_page.h"
#include "platform/table/d4.h"
#include "platform/table/verify.h"
#include "tests/table/fixture.h"
#include "tests/table/peer.h"

using fixture::TempDir;

namespace {

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
void spill(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Packs entries into a copy of `page`'s header (its bit layout kept), the
// shared bytes of each key stopping where the previous key's pad bytes
// begin. False when they do not fit.
bool pack_short_shares(const xtable::Node& n, int keylen, uint8_t pad, uint8_t* page) {
  const int rec_bits = page[20], dup_bits = page[21], bpe = page[23];
  std::memset(page + 24, 0, 512 - 24);
  int key_end = 512;
  const int array_end = 24 + int(n.entries.size()) * bpe;
  const std::string* prev = nullptr;
  uint32_t prev_trail = 0;
  for (size_t i = 0; i < n.entries.size(); ++i) {
    const std::string& k = n.entries[i].key;
    uint32_t trail = 0;
    while (trail < uint32_t(keylen) && uint8_t(k[size_t(keylen) - 1 - trail]) == pad) ++trail;
    uint32_t dup = 0;
    if (prev)
      while (dup < uint32_t(keylen) - prev_trail && dup < uint32_t(keylen) - trail && (*prev)[dup] == k[dup]) ++dup;
    const uint32_t own = uint32_t(keylen) - dup - trail;
    key_end -= int(own);
    if (key_end < array_end) return false;
    std::memcpy(page + key_end, k.data() + dup, own);
    uint64_t v = n.entries[i].recno | uint64_t(dup) << rec_bits | uint64_t(trail) << (rec_bits + dup_bits);
    for (int b = 0; b < bpe; ++b) page[24 + int(i) * bpe + b] = uint8_t(v >> (8 * b));
    prev = &k;
    prev_trail = trail;
  }
  page[12] = uint8_t(key_end - array_end);
  page[13] = uint8_t((key_end - array_end) >> 8);
  return true;
}

std::vector<std::string> keys_of(const xtable::Node& n) {
  std::vector<std::string> out;
  for (auto& e : n.entries) out.push_back(e.key);
  return out;
}

TEST(LeafPacking, BothPackingsReadAlikeInTheReadersTheCheckersAndLaterChanges) {
  const std::vector<std::string> names = {"AB", "AB C", "Bob", "Bob Smith", "", "A B", "Bob Smithson", "AB  C"};
  TempDir dir;
  {
    CODE4 code;
    d4init(&code);
    DATA4* d = tabletest::AgentTable::create(&code, dir.file("agents"));
    ASSERT_NE(d, nullptr) << e4text_last(&code);
    for (size_t i = 0; i < names.size(); ++i) tabletest::AgentTable::append(d, names[i], long(i), 1);
    d4init_undo(&code);
  }
  const std::string cdx = dir.file("AGENTS.CDX");
  auto file = slurp(cdx);
  const uint32_t header = tabletest::tag_header_offsets(cdx)["NAME"];
  ASSERT_GT(header, 0u);
  const uint32_t root = le32(file.data() + header);
  ASSERT_LE(root + 512u, file.size());
  uint8_t* page = file.data() + root;
  ASSERT_EQ(page[0], 3) << "the keys are one root leaf";

  xtable::Node written;
  std::string why;
  ASSERT_TRUE(xtable::decode_node(page, 12, ' ', &written, &why)) << why;
  std::vector<uint8_t> before(page, page + 512);
  ASSERT_TRUE(pack_short_shares(written, 12, ' ', page));
  ASSERT_NE(std::vector<uint8_t>(page, page + 512), before) << "the two packings must differ for these keys";
  spill(cdx, file);

  // Both of the store's decoders see the same keys in the other packing.
  xtable::Node other;
  ASSERT_TRUE(xtable::decode_node(page, 12, ' ', &other, &why)) << why;
  EXPECT_EQ(keys_of(other), keys_of(written));
  xtable::FlatLeaf flat;
  xtable::decode_leaf_flat(page, 12, ' ', &flat);
  ASSERT_EQ(flat.count, int(written.entries.size()));
  for (int i = 0; i < flat.count; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(flat.key(i, 12)), 12), written.entries[size_t(i)].key);

  auto expect_sound = [&](const char* when) {
    SCOPED_TRACE(when);
    xtable::CheckReport report;
    ASSERT_TRUE(xtable::check_table(dir.file("agents"), false, &report).ok());
    for (auto& p : report.problems) ADD_FAILURE() << p;
    std::string out;
    int st = tabletest::run_xbase_check(dir.file("agents"), &out);
    if (st != -1) {
      EXPECT_EQ(st, 0) << out;
    }
    if (!tabletest::peer_program().empty()) {
      auto v = tabletest::run_peer(dir.path(), {"verify", "AGENTS"});
      EXPECT_EQ(v.status, 0) << v.out;
    }
  };
  expect_sound("packed the other way");

  // A change encodes the leaf again, sharing bytes into the pad.
  CODE4 code;
  d4init(&code);
  DATA4* d = d4open(&code, dir.file("agents").c_str());
  ASSERT_NE(d, nullptr) << e4text_last(&code);
  d4tag_select(d, d4tag(d, "NAME"));
  for (const std::string& n : names) {
    if (n.empty()) continue;
    EXPECT_EQ(d4seek(d, n.c_str()), 0) << n;
  }
  tabletest::AgentTable::append(d, "Bob Smith Jr", 99, 1);
  d4init_undo(&code);
  file = slurp(cdx);
  xtable::Node after;
  ASSERT_TRUE(xtable::decode_node(file.data() + le32(file.data() + header), 12, ' ', &after, &why)) << why;
  uint8_t again[512];
  ASSERT_TRUE(xtable::encode_leaf(after, 12, ' ', again));
  EXPECT_EQ(std::memcmp(again, file.data() + le32(file.data() + header), 512), 0);
  const uint8_t* p = file.data() + le32(file.data() + header);
  // "AB  C" follows "AB": four bytes shared, the two blanks among them.
  bool seen = false;
  for (int i = 1; i < int(after.entries.size()); ++i) {
    if (after.entries[size_t(i)].key != "AB  C       ") continue;
    seen = true;
    ASSERT_EQ(after.entries[size_t(i) - 1].key, "AB          ");
    uint64_t v = 0;
    for (int b = 0; b < p[23]; ++b) v |= uint64_t(p[24 + i * p[23] + b]) << (8 * b);
    EXPECT_EQ((v >> p[20]) & p[18], 4u);
  }
  EXPECT_TRUE(seen);
  expect_sound("encoded again by a change");
}

}  // namespace
