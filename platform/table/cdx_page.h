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
// pad bytes cut from a key's end, bytes shared with the previous key (the
// previous key taken whole, with its pad bytes, up to where this key's pad
// bytes begin; none for a leaf's first key, prev null).
int leaf_bytes_per_entry(uint32_t max_recno, int keylen, int* rec_bits = nullptr);
uint32_t leaf_trail(const uint8_t* key, int keylen, uint8_t pad);
uint32_t leaf_dup(const uint8_t* prev, const uint8_t* key, int keylen, uint32_t trail);
// Encodes n entries lying side by side (key i at keys + i * keylen, its
// record number recnos[i]) as a leaf; false when they do not fit a page.
bool encode_leaf_run(const uint8_t* keys, const uint32_t* recnos, size_t n, uint16_t attr, uint32_t left,
                     uint32_t right, int keylen, uint8_t pad, uint8_t* page);
inline int interior_capacity(int keylen) { return int((kPageSize - 12) / uint32_t(keylen + 8)); }

// Reading pages in place, for lookups: no node is decoded into strings.
// A page handed to these has passed decode_node once (when it was read from
// the file), so its counts and lengths are known to fit.
inline bool page_is_leaf(const uint8_t* page) { return page[0] & kAttrLeaf; }
inline uint16_t page_count(const uint8_t* page) { return uint16_t(page[0 + 2] | page[3] << 8); }
inline uint32_t page_left(const uint8_t* page) {
  return page[4] | page[5] << 8 | page[6] << 16 | uint32_t(page[7]) << 24;
}
inline uint32_t page_right(const uint8_t* page) {
  return page[8] | page[9] << 8 | page[10] << 16 | uint32_t(page[11]) << 24;
}
// Orders an index entry's full key and record number against a search key
// that may be shorter than the key length (a shorter key sorts before every
// key it begins).
inline int compare_key(const uint8_t* entry_key, uint32_t entry_recno, int keylen, const char* key, size_t keyn,
                       uint32_t recno) {
  size_t n = keyn < size_t(keylen) ? keyn : size_t(keylen);
  int c = __builtin_memcmp(entry_key, key, n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (keyn < size_t(keylen)) return 1;
  return entry_recno < recno ? -1 : (entry_recno > recno ? 1 : 0);
}
// The child an interior node sends (key, recno) to: the first entry at or
// after it, or the last. Returns the entry's index; *child its page.
int interior_child(const uint8_t* page, int keylen, const char* key, size_t keyn, uint32_t recno, uint32_t* child);
// Interior entry i's child page.
uint32_t interior_child_at(const uint8_t* page, int keylen, int i);

// A leaf's entries decoded side by side into reused buffers: key i at
// keys[i * keylen], padded to the key length.
struct FlatLeaf {
  int count = 0;
  uint32_t left = kNoPage, right = kNoPage;
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;
  const uint8_t* key(int i, int keylen) const { return keys.data() + size_t(i) * size_t(keylen); }
};
void decode_leaf_flat(const uint8_t* page, int keylen, uint8_t pad, FlatLeaf* out);
// Encodes a flat leaf (its count, links and entries) with attributes attr;
// false when it does not fit a page.
bool encode_leaf_flat(const FlatLeaf& leaf, uint16_t attr, int keylen, uint8_t pad, uint8_t* page);
inline uint16_t page_attr(const uint8_t* page) { return uint16_t(page[0] | page[1] << 8); }
// The first entry at or after (key, recno); out->count when none.
int flat_lower_bound(const FlatLeaf& leaf, int keylen, const char* key, size_t keyn, uint32_t recno);

}  // namespace xtable
