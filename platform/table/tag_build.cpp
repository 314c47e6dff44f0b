// Gathering and ordering a tag's entries for a bulk build of its tree.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/table/cdx.h"

namespace xtable {

void TagBuild::reserve(size_t n) {
  keys.reserve(keys.size() + n * size_t(keylen));
  recnos.reserve(recnos.size() + n);
}

uint8_t* TagBuild::add(uint32_t recno) {
  recnos.push_back(recno);
  keys.resize(keys.size() + size_t(keylen));
  return keys.data() + keys.size() - size_t(keylen);
}

// Keys are compared as bytes. The bytes every key shares are skipped, and
// the next eight of each key are taken as one number, so most comparisons
// are of two integers; only keys equal in those eight bytes compare the rest.
void TagBuild::sort() {
  const size_t n = size(), len = size_t(keylen);
  auto before = [&](size_t a, size_t b) {
    int c = std::memcmp(key(a), key(b), len);
    return c < 0 || (c == 0 && recnos[a] < recnos[b]);
  };
  bool sorted = true;
  for (size_t i = 1; i < n && sorted; ++i) sorted = !before(i, i - 1);
  if (sorted) return;
  size_t common = len;
  for (size_t i = 1; i < n && common > 0; ++i) {
    size_t c = 0;
    while (c < common && key(i)[c] == key(0)[c]) ++c;
    common = c;
  }
  const size_t window = std::min<size_t>(8, len - common);
  struct Entry {
    uint64_t head;
    uint32_t index;
  };
  std::vector<Entry> order(n);
  for (size_t i = 0; i < n; ++i) {
    uint64_t head = 0;
    const uint8_t* k = key(i) + common;
    for (size_t b = 0; b < 8; ++b) head = head << 8 | (b < window ? k[b] : 0);
    order[i] = {head, uint32_t(i)};
  }
  const size_t rest_at = common + window, rest = len - rest_at;
  auto entry_before = [&](const Entry& a, const Entry& b) {
    if (a.head != b.head) return a.head < b.head;
    int c = rest ? std::memcmp(key(a.index) + rest_at, key(b.index) + rest_at, rest) : 0;
    if (c != 0) return c < 0;
    return recnos[a.index] < recnos[b.index];
  };
  bool recno_order = true;
  for (size_t i = 1; i < n && recno_order; ++i) recno_order = recnos[i - 1] < recnos[i];
  if (!recno_order || n < 4096) {
    std::sort(order.begin(), order.end(), entry_before);
  } else {
    // Entries gathered in record order (a build from the records): sorted
    // by their heads a byte at a time, lowest byte first, each pass keeping
    // the order of the one before, so that equal heads stay in record
    // order; bytes every head shares take no pass. Entries whose heads are
    // equal and whose keys go on past them are then sorted among
    // themselves.
    std::vector<std::array<uint32_t, 256>> counts(8);
    for (auto& c : counts) c.fill(0);
    for (const Entry& e : order)
      for (int b = 0; b < 8; ++b) ++counts[size_t(b)][(e.head >> (8 * b)) & 0xFF];
    std::vector<Entry> other(n);
    for (int b = 0; b < 8; ++b) {
      std::array<uint32_t, 256>& c = counts[size_t(b)];
      if (c[(order[0].head >> (8 * b)) & 0xFF] == n) continue;  // one value: nothing to order
      uint32_t at = 0;
      for (uint32_t& k : c) {
        const uint32_t here = k;
        k = at;
        at += here;
      }
      for (const Entry& e : order) other[c[(e.head >> (8 * b)) & 0xFF]++] = e;
      order.swap(other);
    }
    if (rest > 0)
      for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && order[j].head == order[i].head) ++j;
        if (j - i > 1) std::sort(order.begin() + long(i), order.begin() + long(j), entry_before);
        i = j;
      }
  }
  std::vector<uint8_t> sorted_keys(keys.size());
  std::vector<uint32_t> sorted_recnos(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(sorted_keys.data() + i * len, key(order[i].index), len);
    sorted_recnos[i] = recnos[order[i].index];
  }
  keys.swap(sorted_keys);
  recnos.swap(sorted_recnos);
}

}  // namespace xtable
