// A second, deliberately plain CDX reader, written from the format notes
// alone: it loads the whole file, walks each tree down its left edge and
// along the leaf siblings, and decodes every leaf bit by bit. The tests
// compare what it sees with what the engine maintains.
#include <fstream>
#include <iterator>
#include <set>

#include "tests/table/fixture.h"

namespace tabletest {

namespace {

struct Bytes {
  std::vector<unsigned char> b;
  bool ok(size_t off, size_t n) const { return off + n <= b.size(); }
  unsigned u16(size_t o) const { return b[o] | b[o + 1] << 8; }
  unsigned u32(size_t o) const { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | unsigned(b[o + 3]) << 24; }
};

bool walk(const Bytes& f, unsigned root, int keylen, unsigned char pad,
          std::vector<std::pair<std::string, unsigned>>* out, std::string* why) {
  unsigned off = root;
  for (int depth = 0;; ++depth) {  // down the left edge
    if (depth > 40 || !f.ok(off, 512)) return *why = "bad node offset", false;
    if (f.u16(off) & 2) break;
    if (f.u16(off + 2) == 0) return *why = "empty interior node", false;
    size_t e = off + 12 + keylen + 4;
    off = unsigned(f.b[e]) << 24 | f.b[e + 1] << 16 | f.b[e + 2] << 8 | f.b[e + 3];
  }
  std::set<unsigned> seen;
  while (off != 0xFFFFFFFFu) {
    if (!f.ok(off, 512) || !seen.insert(off).second) return *why = "bad leaf chain", false;
    const unsigned char* p = f.b.data() + off;
    unsigned n = f.u16(off + 2);
    unsigned recmask = f.u32(off + 14);
    int dupbits = p[21], trailbits = p[22], recbits = p[20], bpe = p[23];
    std::string prev(static_cast<size_t>(keylen), static_cast<char>(pad));
    size_t keypos = 512;
    for (unsigned i = 0; i < n; ++i) {
      unsigned long long v = 0;
      for (int k = 0; k < bpe; ++k) v |= (unsigned long long)p[24 + i * bpe + k] << (8 * k);
      unsigned rec = unsigned(v) & recmask;
      unsigned dup = unsigned(v >> recbits) & ((1u << dupbits) - 1);
      unsigned trail = unsigned(v >> (recbits + dupbits)) & ((1u << trailbits) - 1);
      if (dup + trail > unsigned(keylen)) return *why = "bad counts", false;
      size_t own = keylen - dup - trail;
      keypos -= own;
      std::string key = prev.substr(0, dup) + std::string(reinterpret_cast<const char*>(p + keypos), own) +
                        std::string(trail, char(pad));
      out->push_back({key, rec});
      prev = key;
    }
    off = f.u32(off + 8);
  }
  return true;
}

}  // namespace

bool read_cdx(const std::string& path, const std::set<std::string>& numeric_tags, std::vector<TagDump>* tags,
              std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return *why = "cannot open " + path, false;
  Bytes f;
  f.b.assign(std::istreambuf_iterator<char>(in), {});
  if (!f.ok(0, 1024)) return *why = "short file", false;
  std::vector<std::pair<std::string, unsigned>> dir;
  if (!walk(f, f.u32(0), 10, 0, &dir, why)) return false;
  for (auto& [name, header] : dir) {
    if (!f.ok(header, 1024)) return *why = "bad tag header", false;
    TagDump t;
    t.name = name.substr(0, name.find('\0'));
    t.keylen = int(f.u16(header + 12));
    t.descending = f.u16(header + 502) != 0;
    // Character keys are padded with blanks, numeric keys with NUL.
    unsigned char pad = numeric_tags.count(t.name) ? 0 : ' ';
    if (!walk(f, f.u32(header), t.keylen, pad, &t.entries, why)) return false;
    tags->push_back(std::move(t));
  }
  return true;
}

}  // namespace tabletest
