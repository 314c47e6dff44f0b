// CDX pages: one 512-byte node of a compact B+tree, decoded into full keys.
//
// Leaves store keys compressed (bytes shared with the previous key, pad bytes
// cut from the end) behind an array of packed entries; interior nodes store
// full keys with a record number and a child offset, both big-endian.
// decode_node checks every count and length against the page, so a damaged
// page is an error, never a read outside it. encode_* report whether the
// entries fit, so the tree code knows when to split.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xtable {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;

enum : uint16_t { kAttrRoot = 1, kAttrLeaf = 2 };

struct NodeEntry {
  std::string key;  // full key length, padded
  uint32_t recno = 0;
  uint32_t child = 0;  // interior nodes only
};

struct Node {
  uint16_t attr = kAttrLeaf;
  uint32_t left = kNoPage;
  uint32_t right = kNoPage;
  std::vector<NodeEntry> entries;
  bool leaf() const { return attr & kAttrLeaf; }
};

// Ordering of index entries: key bytes, then record number.
inline int compare_entry(const std::string& ak, uint32_t ar, const std::string& bk, uint32_t br) {
  int c = ak.compare(bk);
  if (c != 0) return c < 0 ? -1 : 1;
  return ar < br ? -1 : (ar > br ? 1 : 0);
}

// Returns false and sets *why for a page that cannot be a node of a tree
// with this key length.
bool decode_node(const uint8_t* page, int keylen, uint8_t pad, Node* out, std::string* why);
bool encode_leaf(const Node& node, int keylen, uint8_t pad, uint8_t* page);
bool encode_interior(const Node& node, int keylen, uint8_t* page);
// Leaf sizing, shared by the encoder and the bulk builder so that both agree
// on what fits: bytes per entry for the largest record number of a node,
// pad bytes cut from a key's end, bytes shared with the previous key.
int leaf_bytes_per_entry(uint32_t max_recno, int keylen, int* rec_bits = nullptr);
uint32_t leaf_trail(const std::string& key, int keylen, uint8_t pad);
uint32_t leaf_dup(const std::string* prev, uint32_t prev_trail, const std::string& key, int keylen, uint32_t trail);
inline int interior_capacity(int keylen) { return int((kPageSize - 12) / uint32_t(keylen + 8)); }

}  // namespace xtable
