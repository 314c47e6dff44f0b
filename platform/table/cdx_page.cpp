/*
 * Turns 512-byte index pages into entries and back, and searches pages for a key. A page passes
 * decode_node first, whose checks on counts and bit widths are what the unchecked readers,
 * decode_leaf_flat and the interior lookups, rely on. The leaf encoders differ only in where keys
 * and record numbers come from and share one template, so each yields the same layout: a 24-byte
 * header, packed entries growing up, and key bytes growing down from the page end. A leaf key can
 * be rebuilt only after the one before it, so leaves are decoded front to back.
 */
#include "platform/table/cdx_page.h"

#include <algorithm>
#include <cstring>

#include "platform/table/bytes.h"

namespace xtable {

namespace {

// Number of bits needed to hold v: 10 gives 4, and 0 gives 0.
int bits_for(uint64_t v) {
  int b = 0;
  while (v) {
    ++b;
    v >>= 1;
  }
  return b;
}

}  // namespace

// Fills out as it goes, so after a false return it may hold the links and some of the entries of
// the rejected page and must not be used as a node.
bool decode_node(const uint8_t* p, int keylen, uint8_t pad, Node* out, std::string* why) {
  out->attr = le16(p);
  uint32_t count = le16(p + 2);
  out->left = le32(p + 4);
  out->right = le32(p + 8);
  out->entries.clear();
  if (out->attr > 3) {
    *why = "bad node attributes " + std::to_string(out->attr);
    return false;
  }
  if (!out->leaf()) {
    if (count > uint32_t(interior_capacity(keylen))) {
      *why = "interior node claims " + std::to_string(count) + " entries";
      return false;
    }
    out->entries.resize(count);
    const uint8_t* e = p + 12;
    for (uint32_t i = 0; i < count; ++i, e += keylen + 8) {
      NodeEntry& ne = out->entries[i];
      ne.key.assign(reinterpret_cast<const char*>(e), size_t(keylen));
      ne.recno = be32(e + keylen);
      ne.child = be32(e + keylen + 4);
    }
    return true;
  }
  uint32_t rec_mask = le32(p + 14);
  uint8_t dup_mask = p[18], trail_mask = p[19];
  int rec_bits = p[20], dup_bits = p[21], trail_bits = p[22], bpe = p[23];
  // Besides fitting the entry, these limits keep the later shifts of the 64-bit value at 40 or
  // less.
  if (bpe < 1 || bpe > 8 || rec_bits + dup_bits + trail_bits > bpe * 8 || rec_bits > 32 || dup_bits > 8 ||
      trail_bits > 8) {
    *why = "bad leaf entry layout";
    return false;
  }
  if (24 + uint64_t(count) * bpe > kPageSize) {
    *why = "leaf claims " + std::to_string(count) + " entries";
    return false;
  }
  out->entries.resize(count);
  uint32_t key_end = kPageSize;  // keys grow down from the end of the page
  // The first key has no predecessor, so a shared count in its entry is taken from a key made
  // wholly of pad bytes.
  std::string prev(static_cast<size_t>(keylen), static_cast<char>(pad));
  const uint8_t* e = p + 24;
  for (uint32_t i = 0; i < count; ++i, e += bpe) {
    uint64_t v = 0;
    for (int b = 0; b < bpe; ++b) v |= uint64_t(e[b]) << (8 * b);
    uint32_t recno = uint32_t(v) & rec_mask;
    uint32_t dup = uint32_t(v >> rec_bits) & dup_mask;
    uint32_t trail = uint32_t(v >> (rec_bits + dup_bits)) & trail_mask;
    // Checked before the subtraction below, which is unsigned and would wrap to a huge length.
    if (dup + trail > uint32_t(keylen)) {
      *why = "leaf entry " + std::to_string(i) + " has counts beyond the key length";
      return false;
    }
    uint32_t own = uint32_t(keylen) - dup - trail;
    // The first test keeps key_end - own from wrapping; the second keeps the key bytes above the
    // last packed entry.
    if (own > key_end || key_end - own < 24 + count * uint32_t(bpe)) {
      *why = "leaf keys overlap the entry array";
      return false;
    }
    key_end -= own;
    NodeEntry& ne = out->entries[i];
    ne.recno = recno;
    ne.key.assign(prev, 0, dup);
    ne.key.append(reinterpret_cast<const char*>(p + key_end), own);
    ne.key.append(trail, char(pad));
    prev = ne.key;
  }
  return true;
}

// Sizes one packed entry: record number, shared count and pad count, rounded up to whole bytes.
// With keylen 10 and max_recno 1000 the counts take 4 bits each and the number 10, so 18 bits
// become 3 bytes and the record number widens to 16 bits. rec_bits_out may be null.
int leaf_bytes_per_entry(uint32_t max_recno, int keylen, int* rec_bits_out) {
  int count_bits = bits_for(uint64_t(keylen));
  int rec_bits = bits_for(max_recno);
  if (rec_bits < 8) rec_bits = 8;
  int bpe = (rec_bits + 2 * count_bits + 7) / 8;
  if (bpe < 3) bpe = 3;
  rec_bits = bpe * 8 - 2 * count_bits;  // spare bits go to the record number
  // The record number field is read as 32 bits, so wider spare room stays unused: keylen 1 with a
  // 32-bit number gives 5 bytes and 38 bits, cut to 32.
  if (rec_bits > 32) rec_bits = 32;
  if (rec_bits_out) *rec_bits_out = rec_bits;
  return bpe;
}

namespace {

// A key made wholly of pad bytes gives keylen, leaving nothing to store.
uint32_t trail_of(const uint8_t* key, int keylen, uint8_t pad) {
  uint32_t trail = 0;
  while (trail < uint32_t(keylen) && key[size_t(keylen) - 1 - trail] == pad) ++trail;
  return trail;
}

// Bytes a key shares with the previous key of its leaf, that key taken
// with its pad bytes, up to where this key's own pad bytes begin: "AB C"
// after "AB" shares three (A, B and the blank), as other writers count.
uint32_t dup_of(const uint8_t* prev, const uint8_t* key, int keylen, uint32_t trail) {
  uint32_t dup = 0;
  if (!prev) return 0;
  // Stopping where the pad bytes begin keeps shared plus pad counts within keylen, so the key's
  // own length cannot go negative. A repeat of "AB  " has 2 pad bytes and shares 2, storing none.
  const uint32_t limit = uint32_t(keylen) - trail;
  while (dup < limit && prev[dup] == key[dup]) ++dup;
  return dup;
}

// Encodes n entries, key i at key(i) (keylen bytes) with record number
// recno(i), into a leaf page; false when they do not fit.
template <class Key, class Recno>
bool encode_leaf_entries(size_t n, Key key, Recno recno, uint16_t attr, uint32_t left, uint32_t right, int keylen,
                         uint8_t pad, uint8_t* p) {
  uint32_t max_rec = 0;
  // One entry width serves the whole leaf, so the largest record number must be known before
  // anything is written.
  for (size_t i = 0; i < n; ++i) max_rec = std::max(max_rec, recno(i));
  int count_bits = bits_for(uint64_t(keylen));
  int rec_bits = 0;
  int bpe = leaf_bytes_per_entry(max_rec, keylen, &rec_bits);
  // Returns before the page is touched; the later failure, when key bytes run out of room, leaves
  // it partly written.
  if (24 + n * size_t(bpe) > kPageSize) return false;
  std::memset(p, 0, kPageSize);
  put_le16(p, attr);
  put_le16(p + 2, uint16_t(n));
  put_le32(p + 4, left);
  put_le32(p + 8, right);
  // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own.
  uint32_t rec_mask = rec_bits >= 32 ? 0xFFFFFFFFu : (1u << rec_bits) - 1;
  put_le32(p + 14, rec_mask);
  p[18] = uint8_t((1u << count_bits) - 1);
  p[19] = uint8_t((1u << count_bits) - 1);
  p[20] = uint8_t(rec_bits);
  p[21] = uint8_t(count_bits);
  p[22] = uint8_t(count_bits);
  p[23] = uint8_t(bpe);
  // Signed, so that running past the start of the page compares as below array_end instead of
  // wrapping.
  int64_t key_end = kPageSize;
  int64_t array_end = 24 + int64_t(n) * bpe;
  const uint8_t* prev = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* k = key(i);
    uint32_t trail = trail_of(k, keylen, pad);
    uint32_t dup = dup_of(prev, k, keylen, trail);
    uint32_t own = uint32_t(keylen) - dup - trail;
    key_end -= own;
    if (key_end < array_end) return false;
    std::memcpy(p + key_end, k + dup, own);
    // With keylen 4, "AB  " then "AB C" as record 5: the second key shares 3 bytes and stores only
    // "C". Counts take 3 bits and record numbers 18, so v is 5 + (3 << 18) = 786437, written low
    // byte first as 05 00 0C.
    uint64_t v = uint64_t(recno(i)) | uint64_t(dup) << rec_bits | uint64_t(trail) << (rec_bits + count_bits);
    for (int b = 0; b < bpe; ++b) p[24 + i * size_t(bpe) + size_t(b)] = uint8_t(v >> (8 * b));
    // Only the pointer is kept, so key(i) must stay readable until the next key has been compared
    // with it.
    prev = k;
  }
  // The gap left between the entry array and the lowest key byte.
  put_le16(p + 12, uint16_t(key_end - array_end));
  return true;
}

}  // namespace

uint32_t leaf_trail(const uint8_t* key, int keylen, uint8_t pad) { return trail_of(key, keylen, pad); }

uint32_t leaf_dup(const uint8_t* prev, const uint8_t* key, int keylen, uint32_t trail) {
  return dup_of(prev, key, keylen, trail);
}

bool encode_leaf_run(const uint8_t* keys, const uint32_t* recnos, size_t n, uint16_t attr, uint32_t left,
                     uint32_t right, int keylen, uint8_t pad, uint8_t* p) {
  return encode_leaf_entries(
      n, [&](size_t i) { return keys + i * size_t(keylen); }, [&](size_t i) { return recnos[i]; }, attr, left, right,
      keylen, pad, p);
}

// Each entry's key must hold at least keylen bytes, since the encoder reads them through a raw
// pointer.
bool encode_leaf(const Node& node, int keylen, uint8_t pad, uint8_t* p) {
  const auto& es = node.entries;
  return encode_leaf_entries(
      es.size(), [&](size_t i) { return reinterpret_cast<const uint8_t*>(es[i].key.data()); },
      [&](size_t i) { return es[i].recno; }, node.attr, node.left, node.right, keylen, pad, p);
}

bool encode_leaf_flat(const FlatLeaf& leaf, uint16_t attr, int keylen, uint8_t pad, uint8_t* p) {
  return encode_leaf_entries(
      size_t(leaf.count), [&](size_t i) { return leaf.key(int(i), keylen); }, [&](size_t i) { return leaf.recnos[i]; },
      attr, leaf.left, leaf.right, keylen, pad, p);
}

bool encode_interior(const Node& node, int keylen, uint8_t* p) {
  size_t n = node.entries.size();
  // Interior entries start at byte 12 and are fixed in size, so a count settles the fit: keylen 10
  // allows 500 / 18 = 27.
  if (n > size_t(interior_capacity(keylen))) return false;
  std::memset(p, 0, kPageSize);
  put_le16(p, node.attr);
  put_le16(p + 2, uint16_t(n));
  put_le32(p + 4, node.left);
  put_le32(p + 8, node.right);
  uint8_t* e = p + 12;
  for (auto& ne : node.entries) {
    std::memcpy(e, ne.key.data(), size_t(keylen));
    put_be32(e + keylen, ne.recno);
    put_be32(e + keylen + 4, ne.child);
    e += keylen + 8;
  }
  return true;
}

// Needs at least one entry on the page. With keys 10, 20 and 30, a search for 15 gives index 1,
// and one for 35 runs off the end and is sent to index 2.
int interior_child(const uint8_t* p, int keylen, const char* key, size_t keyn, uint32_t recno, uint32_t* child) {
  int count = page_count(p);
  const size_t step = size_t(keylen) + 8;
  const uint8_t* e = p + 12;
  int lo = 0, hi = count;  // the first entry not before (key, recno) lies in [lo, hi]
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    const uint8_t* m = e + size_t(mid) * step;
    if (compare_key(m, be32(m + keylen), keylen, key, keyn, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  if (lo == count) lo = count - 1;
  *child = be32(e + size_t(lo) * step + size_t(keylen) + 4);
  return lo;
}

uint32_t interior_child_at(const uint8_t* p, int keylen, int i) {
  return be32(p + 12 + size_t(i) * (size_t(keylen) + 8) + size_t(keylen) + 4);
}

void decode_leaf_flat(const uint8_t* p, int keylen, uint8_t pad, FlatLeaf* out) {
  const uint32_t count = le16(p + 2);
  out->count = int(count);
  out->left = le32(p + 4);
  out->right = le32(p + 8);
  const uint32_t rec_mask = le32(p + 14);
  const uint8_t dup_mask = p[18], trail_mask = p[19];
  const int rec_bits = p[20], dup_bits = p[21], bpe = p[23];
  const size_t kl = size_t(keylen);
  // The buffers only grow, so they may hold leftovers of a larger leaf; count, not their size,
  // bounds the valid entries. Resizing before the loop also keeps prev valid throughout it.
  if (out->keys.size() < count * kl) out->keys.resize(count * kl);
  if (out->recnos.size() < count) out->recnos.resize(count);
  uint32_t key_end = kPageSize;
  const uint8_t* e = p + 24;
  uint8_t* prev = nullptr;
  for (uint32_t i = 0; i < count; ++i, e += bpe) {
    uint64_t v = 0;
    for (int b = 0; b < bpe; ++b) v |= uint64_t(e[b]) << (8 * b);
    uint32_t dup = uint32_t(v >> rec_bits) & dup_mask;
    uint32_t trail = uint32_t(v >> (rec_bits + dup_bits)) & trail_mask;
    uint32_t own = uint32_t(keylen) - dup - trail;
    key_end -= own;
    uint8_t* k = out->keys.data() + i * kl;
    if (prev) std::memcpy(k, prev, dup);
    else std::memset(k, pad, dup);
    std::memcpy(k + dup, p + key_end, own);
    std::memset(k + dup + own, pad, trail);
    out->recnos[i] = uint32_t(v) & rec_mask;
    prev = k;
  }
}

// Passing recno 0 with a full-length key finds the first entry of that key among duplicates.
int flat_lower_bound(const FlatLeaf& leaf, int keylen, const char* key, size_t keyn, uint32_t recno) {
  int lo = 0, hi = leaf.count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (compare_key(leaf.key(mid, keylen), leaf.recnos[size_t(mid)], keylen, key, keyn, recno) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

}  // namespace xtable
