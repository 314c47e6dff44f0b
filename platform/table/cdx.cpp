#include "platform/table/cdx.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>

#include "platform/table/bytes.h"
#include "platform/table/d4.h"
#include "platform/table/lock.h"

namespace xtable {

namespace {

// A header fills two pages, the directory's at the start of the file and one for each tag. No tree
// page may lie below this offset.
constexpr uint32_t kHeaderSize = 1024;
// Bounds each descent, so that a damaged tree whose child links run in a circle ends in an error
// instead of an endless loop.
constexpr int kMaxDepth = 32;
constexpr size_t kCacheLimit = 8192;  // pages per tag before the cache starts over


using Page = std::array<uint8_t, kPageSize>;

// Interior nodes above `children` (the last entry of each child, its page
// in `child`), at most `cap` a node.
std::vector<Node> parents_of(const std::vector<NodeEntry>& children, int keylen) {
  std::vector<Node> up;
  size_t cap = size_t(interior_capacity(keylen));
  // Nodes are filled to the limit and the last takes the rest: 45 children at a limit of 20 give
  // nodes of 20, 20 and 5.
  for (size_t i = 0; i < children.size(); i += cap) {
    Node in;
    in.attr = 0;
    in.entries.assign(children.begin() + long(i), children.begin() + long(std::min(children.size(), i + cap)));
    up.push_back(std::move(in));
  }
  return up;
}

// Packs a sorted build into a fresh tree whose pages are appended to `out`;
// page i of `out` is to lie at offset_of(i). Returns the root's offset.
// Leaves are encoded straight from the build's side-by-side entries.
uint32_t build_tree(const TagBuild& b, const std::function<uint32_t(size_t)>& offset_of, std::vector<Page>& out) {
  const int keylen = b.keylen;
  const uint8_t pad = b.pad;
  struct Run {
    size_t first = 0, count = 0;
  };
  std::vector<Run> leaves;
  Run cur;
  uint32_t sum_own = 0, max_rec = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const uint8_t* k = b.key(i);
    const uint32_t rec = b.recnos[i];
    uint32_t trail = leaf_trail(k, keylen, pad);
    const uint8_t* prev = cur.count ? b.key(i - 1) : nullptr;
    uint32_t own = uint32_t(keylen) - leaf_dup(prev, k, keylen, trail) - trail;
    uint32_t m = std::max(max_rec, rec);
    size_t need = 24 + (cur.count + 1) * size_t(leaf_bytes_per_entry(m, keylen)) + sum_own + own;
    if (need > kPageSize && cur.count) {
      leaves.push_back(cur);
      cur = Run{i, 0};
      sum_own = 0;
      m = rec;
      own = uint32_t(keylen) - trail;
    }
    ++cur.count;
    sum_own += own;
    max_rec = m;
  }
  if (cur.count || leaves.empty()) leaves.push_back(cur);

  const size_t first_leaf = out.size();
  std::vector<NodeEntry> lasts;
  for (size_t i = 0; i < leaves.size(); ++i) {
    const Run& r = leaves[i];
    uint32_t off = offset_of(first_leaf + i);
    uint16_t attr = kAttrLeaf | (leaves.size() == 1 ? kAttrRoot : 0);
    out.emplace_back();
    if (!encode_leaf_run(b.keys.data() + r.first * size_t(keylen), b.recnos.data() + r.first, r.count, attr,
                         i ? offset_of(first_leaf + i - 1) : kNoPage,
                         i + 1 < leaves.size() ? offset_of(first_leaf + i + 1) : kNoPage, keylen, pad,
                         out.back().data()))
      fail(e4index, "internal error: a built node does not fit its page");
    if (r.count)
      lasts.push_back({std::string(reinterpret_cast<const char*>(b.key(r.first + r.count - 1)), size_t(keylen)),
                       b.recnos[r.first + r.count - 1], off});
  }
  if (leaves.size() == 1) return offset_of(first_leaf);

  std::vector<Node> level = parents_of(lasts, keylen);
  for (;;) {
    // Give this level its offsets and sibling links, then encode it.
    const size_t first = out.size();
    std::vector<uint32_t> offs(level.size());
    for (size_t i = 0; i < level.size(); ++i) offs[i] = offset_of(first + i);
    for (size_t i = 0; i < level.size(); ++i) {
      level[i].left = i ? offs[i - 1] : kNoPage;
      level[i].right = i + 1 < level.size() ? offs[i + 1] : kNoPage;
    }
    if (level.size() == 1) level[0].attr |= kAttrRoot;
    for (auto& n : level) {
      out.emplace_back();
      if (!encode_interior(n, keylen, out.back().data()))
        fail(e4index, "internal error: a built node does not fit its page");
    }
    if (level.size() == 1) return offs[0];
    std::vector<NodeEntry> children;
    for (size_t j = 0; j < level.size(); ++j)
      children.push_back({level[j].entries.back().key, level[j].entries.back().recno, offs[j]});
    level = parents_of(children, keylen);
  }
}

// Offsets of a file composed whole: page i of it at 1024 + 512 i.
uint32_t composed_offset(size_t i) { return kHeaderSize + uint32_t(i) * kPageSize; }

// Bytes [kKeptFrom, kKeptTo) of a header belong to other programs.
constexpr size_t kKeptFrom = 16, kKeptTo = 501;

// `h` must have room for kHeaderSize bytes. The kept bytes go in first; the fields written
// afterwards all lie outside their range. Both texts share the second half, each with a zero byte
// behind it: an expression of 8 characters and a filter of 5 give length 9 for the first, position
// 9 and length 6 for the second. The caller checks that they fit.
void fill_header(uint8_t* h, uint32_t root, uint32_t counter, int keylen, uint8_t options, const TagDef* def,
                 const std::vector<uint8_t>* kept) {
  std::memset(h, 0, kHeaderSize);
  if (kept && kept->size() == kKeptTo - kKeptFrom) std::memcpy(h + kKeptFrom, kept->data(), kept->size());
  put_le32(h, root);
  put_le32(h + 4, 0);
  put_le32(h + 8, counter);
  put_le16(h + 12, uint16_t(keylen));
  h[14] = options;
  h[15] = 0x01;
  std::string expr = def ? def->expression : "";
  std::string filter = def ? def->filter : "";
  put_le16(h + 502, def && def->descending ? 1 : 0);
  put_le16(h + 508, 0);
  put_le16(h + 510, uint16_t(expr.size() + 1));
  put_le16(h + 504, uint16_t(expr.size() + 1));
  put_le16(h + 506, uint16_t(filter.size() + 1));
  std::memcpy(h + 512, expr.data(), expr.size());
  std::memcpy(h + 512 + expr.size() + 1, filter.data(), filter.size());
}

}  // namespace

void CdxIndex::damaged(const std::string& what) { fail(e4index, file_->name() + ": " + what); }

CdxIndex::Image CdxIndex::compose_image(const std::vector<TagBuild>& tags, uint32_t counter, const KeptHeaders& kept) {
  auto kept_for = [&](const std::string& name) -> const std::vector<uint8_t>* {
    auto it = kept.find(name);
    return it == kept.end() ? nullptr : &it->second;
  };
  size_t pool = 0;
  for (auto& t : tags) {
    if (t.def.name.empty() || t.def.name.size() > 10) fail(e4index, "tag name '" + t.def.name + "' must have 1 to 10 characters");
    if (t.keylen < 1 || t.keylen > kMaxKeyLen) fail(e4index, "tag " + t.def.name + " has a key longer than 240 bytes");
    pool = t.def.expression.size() + t.def.filter.size() + 2;
    if (pool > 512) fail(e4index, "tag " + t.def.name + " has an expression that is too long");
  }
  std::vector<Page> pages;  // everything from offset kHeaderSize on
  // Tag headers first, so that a rebuild cut short keeps every definition.
  std::vector<uint32_t> header_off(tags.size());
  for (size_t i = 0; i < tags.size(); ++i) {
    header_off[i] = kHeaderSize + uint32_t(i) * kHeaderSize;
    pages.emplace_back();
    pages.emplace_back();
  }
  TagBuild dir;
  dir.keylen = 10;
  dir.pad = 0;
  for (size_t i = 0; i < tags.size(); ++i) {
    std::string k = tags[i].def.name;
    k.resize(10, '\0');
    std::memcpy(dir.add(header_off[i]), k.data(), 10);
  }
  dir.sort();
  for (size_t i = 1; i < dir.size(); ++i)
    if (std::memcmp(dir.key(i), dir.key(i - 1), 10) == 0) fail(e4index, "tag " + tags[0].def.name + ": two tags have one name");
  uint32_t dir_root = build_tree(dir, composed_offset, pages);
  for (size_t i = 0; i < tags.size(); ++i) {
    const TagBuild& t = tags[i];
    uint32_t root = build_tree(t, composed_offset, pages);
    uint8_t options = 0x60 | (t.def.unique ? 0x01 : 0) | (t.def.filter.empty() ? 0 : 0x08);
    uint8_t* h = pages[2 * i].data();
    uint8_t tmp[kHeaderSize];
    fill_header(tmp, root, counter, t.keylen, options, &t.def, kept_for(t.def.name));
    std::memcpy(h, tmp, kPageSize);
    std::memcpy(pages[2 * i + 1].data(), tmp + kPageSize, kPageSize);
  }
  Image image;
  image.pages.resize(pages.size() * kPageSize);
  for (size_t i = 0; i < pages.size(); ++i) std::memcpy(image.pages.data() + i * kPageSize, pages[i].data(), kPageSize);
  image.header.resize(kHeaderSize);
  fill_header(image.header.data(), dir_root, counter, 10, 0xE0, nullptr, kept_for(""));
  return image;
}

void CdxIndex::write_image(File& f, const Image& image) {
  f.write(kHeaderSize, image.pages.data(), image.pages.size());
  f.truncate(kHeaderSize + image.pages.size());
  f.write(0, image.header.data(), image.header.size());  // last: the root of everything written before
}

void CdxIndex::write_image(File& f, const std::vector<TagBuild>& tags, uint32_t counter, const KeptHeaders& kept) {
  write_image(f, compose_image(tags, counter, kept));
}

std::unique_ptr<CdxIndex> CdxIndex::open(std::shared_ptr<File> file, const std::string& mark_path, bool may_write) {
  std::unique_ptr<CdxIndex> idx(new CdxIndex(std::move(file)));
  idx->mark_ = std::make_unique<ChangeMark>(mark_path, may_write && idx->file_->writable());
  idx->load_headers();
  // The directory's counter is read before every lookup and raised by every
  // change: on a local file system it is read and written in the file's
  // first page mapped into memory, which every process shares. (On a file
  // system other hosts may share, a mapped page need not follow their
  // writes: there it is read and written as the rest of the file.)
  if (!idx->file_->network_fs()) {
    idx->head_writable_ = may_write && idx->file_->writable();
    void* m = ::mmap(nullptr, kPageSize, idx->head_writable_ ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                     idx->file_->fd(), 0);
    if (m != MAP_FAILED) idx->head_ = static_cast<uint8_t*>(m);
  }
  return idx;
}

CdxIndex::~CdxIndex() {
  end_counter_ahead(nullptr);
  if (head_) ::munmap(head_, kPageSize);
}

void CdxIndex::read_counter_ahead() {
  if (head_ || changing_) return;
  end_counter_ahead(nullptr);
  counter_io_ = std::make_unique<aiocb>();
  *counter_io_ = aiocb{};
  counter_io_->aio_fildes = file_->fd();
  counter_io_->aio_buf = counter_buf_;
  counter_io_->aio_nbytes = 4;
  counter_io_->aio_offset = 8;
  counter_io_->aio_sigevent.sigev_notify = SIGEV_NONE;
  if (::aio_read(counter_io_.get()) != 0) counter_io_.reset();
  counter_since_ = std::chrono::steady_clock::now();
}

// Waits for the read under way, if any. True when there was one and it
// read the counter, its value then in *value.
bool CdxIndex::end_counter_ahead(uint32_t* value) {
  if (!counter_io_) return false;
  const aiocb* list[1] = {counter_io_.get()};
  int err;
  while ((err = ::aio_error(counter_io_.get())) == EINPROGRESS) ::aio_suspend(list, 1, nullptr);
  const bool read = ::aio_return(counter_io_.get()) == 4 && err == 0;
  if (read && value) *value = le32(counter_buf_);
  counter_io_.reset();
  return read;
}

uint32_t CdxIndex::read_dir_counter(bool ahead) {
  if (head_) {
    uint32_t v = __atomic_load_n(reinterpret_cast<uint32_t*>(head_ + 8), __ATOMIC_ACQUIRE);
    return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? v : __builtin_bswap32(v);
  }
  // A counter read ahead serves the lookup that follows the work it was
  // read alongside; one older than that is read again.
  uint32_t v = 0;
  if (end_counter_ahead(&v) && ahead && std::chrono::steady_clock::now() - counter_since_ < kCounterAheadServes)
    return v;
  uint8_t c[4];
  file_->read(8, c, 4);
  return le32(c);
}

void CdxIndex::write_dir_counter(uint32_t v) {
  if (head_ && head_writable_) {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) v = __builtin_bswap32(v);
    __atomic_store_n(reinterpret_cast<uint32_t*>(head_ + 8), v, __ATOMIC_RELEASE);
    return;
  }
  uint8_t c[4];
  put_le32(c, v);
  file_->write(8, c, 4);
}

// Copies the header bytes this code does not own, by tag name, with the empty name for the
// directory. It reads at the offsets of the headers as they are now, so it must run before
// anything is overwritten. A header that cannot be read in full is left out, and its bytes become
// zero in the new file.
KeptHeaders CdxIndex::kept_headers() {
  KeptHeaders kept;
  auto take = [&](const std::string& name, uint64_t off) {
    std::vector<uint8_t> b(kKeptTo - kKeptFrom);
    if (file_->read_some(off + kKeptFrom, b.data(), b.size()) == b.size()) kept[name] = std::move(b);
  };
  take("", 0);
  for (const Tag& t : tags_) take(t.def.name, t.header);
  return kept;
}

// Writes the index afresh from the table, keeping other programs' header
// bytes. The caller holds the index byte exclusively.
void CdxIndex::write_rebuild(uint32_t counter, std::vector<TagBuild>* given) {
  std::vector<TagBuild> built;
  if (!given) built = source_();
  // Must come before write_image, which overwrites the headers this reads.
  KeptHeaders kept = kept_headers();
  write_image(*file_, given ? *given : built, counter, kept);
  // Roots, header offsets and counters have all changed; without reading them again the tags would
  // point into the old layout.
  load_headers();
}

void CdxIndex::load_headers() {
  file_size_ = file_->size();
  if (file_size_ < kHeaderSize + kPageSize) damaged("too short for a compound index");
  uint8_t h[kHeaderSize];
  file_->read(0, h, kHeaderSize);
  if (le16(h + 12) != 10) damaged("the tag directory has key length " + std::to_string(le16(h + 12)) + ", not 10");
  dir_counter_ = le32(h + 8);
  dir_known_ = true;
  // Walk the directory tree (any shape another program may have written).
  Tag dir;
  dir.keylen = 10;
  dir.pad = 0;
  dir.root = le32(h);
  std::vector<NodeEntry> names;
  std::set<uint32_t> seen;
  // An explicit stack of pages and depths. The children are pushed in reverse so that the first is
  // taken first, which keeps the names in directory order.
  std::vector<std::pair<uint32_t, int>> stack{{dir.root, 0}};
  locked_read_ = true;  // headers are read directly, never from a cache
  while (!stack.empty()) {
    auto [off, depth] = stack.back();
    stack.pop_back();
    // The set of visited pages catches links that lead back, even where the depth stays small.
    if (depth > kMaxDepth || !seen.insert(off).second) damaged("the tag directory loops");
    Node n = load(dir, off);
    if (n.leaf()) {
      for (auto& e : n.entries) names.push_back(e);
    } else {
      for (auto it = n.entries.rbegin(); it != n.entries.rend(); ++it) stack.push_back({it->child, depth + 1});
    }
  }
  locked_read_ = false;
  std::vector<Tag> tags;
  for (auto& e : names) {
    Tag t;
    size_t end = e.key.find('\0');
    t.def.name = e.key.substr(0, end);
    // In the directory the record number is the offset of the tag's header. It must lie on a page
    // boundary with the whole header inside the file before it is read.
    t.header = e.recno;
    if (t.header < kHeaderSize || t.header % kPageSize || uint64_t(t.header) + kHeaderSize > file_size_)
      damaged("tag " + t.def.name + " has its header outside the file");
    uint8_t th[kHeaderSize];
    file_->read(t.header, th, kHeaderSize);
    t.root = t.disk_root = le32(th);
    t.free = le32(th + 4);
    t.counter = le32(th + 8);
    t.header_known = true;
    t.keylen = le16(th + 12);
    if (t.keylen < 1 || t.keylen > kMaxKeyLen)
      damaged("tag " + t.def.name + " has key length " + std::to_string(t.keylen));
    t.def.unique = th[14] & 0x01;
    t.def.descending = le16(th + 502) != 0;
    uint16_t kpos = le16(th + 508), klen = le16(th + 510), fpos = le16(th + 504), flen = le16(th + 506);
    // Position and length come from the file, so the text is cut at the end of the header and at
    // its first zero byte: position 500 with length 40 reads at most 12 bytes.
    auto pool_text = [&](uint16_t pos, uint16_t len) -> std::string {
      if (len == 0 || pos >= 512) return "";
      size_t n = std::min<size_t>(len, 512 - pos);
      const char* s = reinterpret_cast<const char*>(th + 512 + pos);
      return std::string(s, strnlen(s, n));
    };
    t.def.expression = pool_text(kpos, klen);
    if (th[14] & 0x08) t.def.filter = pool_text(fpos, flen);
    tags.push_back(std::move(t));
  }
  // Names are compared in order. Only when all agree are the tag objects kept; otherwise the whole
  // set is replaced, and pointers to the former tags must not be used again.
  bool same = tags.size() == tags_.size();
  for (size_t i = 0; same && i < tags.size(); ++i) same = tags[i].def.name == tags_[i].def.name;
  if (!same) {
    tags_ = std::move(tags);
    return;
  }
  // The same tags (after a rebuild): keep the objects others point to.
  for (size_t i = 0; i < tags.size(); ++i) {
    Tag& t = tags_[i];
    t.def = tags[i].def;
    t.header = tags[i].header;
    t.keylen = tags[i].keylen;
    t.root = t.disk_root = tags[i].root;
    t.free = tags[i].free;
    t.counter = tags[i].counter;
    t.header_known = true;
    t.cache.clear();
    // Cursors from before the rebuild hold a leaf of the old tree; the new generation makes their
    // next step look the key up again.
    ++t.generation;
  }
}

// Only the name asked for is turned to capitals; the tag's own name is compared as it stands in
// the directory. The pointer leads into this object's own tags.
Tag* CdxIndex::find_tag(const std::string& name) {
  for (auto& t : tags_) {
    if (t.def.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = std::toupper(static_cast<unsigned char>(name[i])) == t.def.name[i];
    if (same) return &t;
  }
  return nullptr;
}

// Besides emptying the caches this makes the cursors of each tag seek again and the headers count
// as unread, so the next use fetches root and counter from the file.
void CdxIndex::drop_all() {
  for (auto& t : tags_) {
    t.cache.clear();
    ++t.generation;
    t.header_known = false;
  }
}

void CdxIndex::forget() {
  drop_all();
  dir_known_ = false;  // the next lookup reads under the lock
}

// Needs the index byte held, or root and counter could come from two different states. It notices
// a new root only: end_change leaves a tag's header alone when the root stays, so pages changed in
// place show in the directory counter, and callers drop the caches on that first.
void CdxIndex::read_tag_header(Tag& t) {
  uint8_t th[12];
  file_->read(t.header, th, 12);
  uint32_t root = le32(th), ctr = le32(th + 8);
  if (t.header_known && (root != t.root || ctr != t.counter)) {
    t.cache.clear();
    ++t.generation;
  }
  t.root = t.disk_root = root;
  t.free = le32(th + 4);
  t.counter = ctr;
  t.header_known = true;
}

// --- reading ---------------------------------------------------------------

// A page of t, from the cache or (under a lock) from the file. A page read
// from the file is checked whole before it is cached, so lookups may read
// cached pages in place. The pointer is good until the next call.
const uint8_t* CdxIndex::page(Tag& t, uint32_t off) {
  auto it = t.cache.find(off);
  if (it != t.cache.end()) return it->second.data();
  // Without a lock the file may be in the middle of another program's change, so a page missing
  // from the cache is not read; read_op catches this and repeats under the lock.
  if (!locked_read_ && !changing_) throw Restart{};
  check_page_offset(t, off);
  Page p;
  file_->read(off, p.data(), kPageSize);
  std::string why;
  const std::string tag = t.def.name.empty() ? std::string("directory") : t.def.name;
  if (!decode_node(p.data(), t.keylen, t.pad, &scratch_, &why))
    damaged("tag " + tag + ", page " + std::to_string(off) + ": " + why);
  const auto& es = scratch_.entries;
  // Entries must rise strictly by key and then record number. Equal keys with records 4 and 9 are
  // in order; the same pair twice is damage.
  for (size_t i = 1; i < es.size(); ++i)
    if (compare_entry(es[i - 1].key, es[i - 1].recno, es[i].key, es[i].recno) >= 0)
      damaged("tag " + tag + ", page " + std::to_string(off) + ": keys out of order");
  if (t.cache.size() >= kCacheLimit) t.cache.clear();
  Page& cached = t.cache[off];
  cached = p;
  return cached.data();
}

void CdxIndex::check_page_offset(Tag& t, uint32_t off) {
  // During a change the known size may be older than the file, so it is read once more before a
  // page is called out of range.
  if (changing_ && !size_known_ && uint64_t(off) + kPageSize > file_size_) {
    file_size_ = file_->size();
    size_known_ = true;
  }
  if (off < kHeaderSize || off % kPageSize || uint64_t(off) + kPageSize > file_size_)
    damaged("tag " + t.def.name + " points to page " + std::to_string(off) + ", outside the file");
}

// Decodes a page into a node of its own, which stays valid and may be edited while other pages are
// loaded, unlike the pointer from page().
Node CdxIndex::load(Tag& t, uint32_t off) {
  Node n;
  std::string why;
  if (!decode_node(page(t, off), t.keylen, t.pad, &n, &why))
    damaged("tag " + (t.def.name.empty() ? std::string("directory") : t.def.name) + ", page " + std::to_string(off) + ": " + why);
  return n;
}

// Checks that the cached pages of t still describe the file: the directory
// counter is the one the caches were filled at. Without the lock, anything
// but "unchanged" asks for a locked retry; under it, the caches are brought
// up to date.
void CdxIndex::check_for_read(Tag& t, bool locked) {
  // A mapped counter costs less to read than a stamp.
  const bool stamps = trust_unchanged_ && !head_;
  if (stamps && !locked && dir_known_ && t.header_known && file_->unchanged_since(t.stamp)) return;
  // Stamped before the read: a change after it changes what the stamp saw.
  FileStamp stamp = stamps ? file_->stamp() : FileStamp{};
  t.stamp = FileStamp{};
  uint32_t dctr = read_dir_counter(!locked);
  if (!locked) {
    if (!dir_known_ || dctr != dir_counter_ || !t.header_known) throw Restart{};
    t.stamp = stamp;
    return;
  }
  if (mark_->is_set()) throw HalfChanged{};  // we hold the byte shared, so its writer is gone
  if (!dir_known_ || dctr != dir_counter_) {
    drop_all();
    dir_counter_ = dctr;
    dir_known_ = true;
  }
  read_tag_header(t);
  file_size_ = file_->size();
  t.stamp = stamp;
}

template <class Op>
void CdxIndex::read_op(Tag& t, Op op) {
  if (changing_) {  // our own change scope holds the index: the file is current
    op();
    return;
  }
  bool rebuilt = false;
  for (int round = 0;; ++round) {
    ScopedLock lock;
    if (round > 0 && !lock.take(*file_, kLockTop, 1, LockMode::shared, attempts_))
      fail(r4locked, file_->name() + ": the index stayed locked by another program");
    locked_read_ = round > 0;
    try {
      check_for_read(t, locked_read_);
      op();
      locked_read_ = false;
      return;
    } catch (Restart&) {
      locked_read_ = false;
      if (round > 20) damaged("the index keeps changing under this lookup");
    } catch (HalfChanged&) {
      locked_read_ = false;
      lock.release();
      recover();
    } catch (Fault& f) {
      locked_read_ = false;
      // A damaged tree is rebuilt once from the table, below its own
      // header, when we may write it.
      if (f.code != e4index || rebuilt || !auto_repair_ || !file_->writable() || !source_) throw;
      lock.release();
      rebuilt = true;
      repair(t, f.message);
    }
  }
}

void CdxIndex::recover() {
  if (!file_->writable() || !source_)
    damaged("was left half-changed by a program that stopped; it needs a rebuild (xbase-check --reindex) by a program that may write it");
  // The change scope finds the mark under the index byte and mends the
  // trees before anything else.
  if (!begin_change()) fail(r4locked, file_->name() + ": the index stayed locked by another program");
  end_change();
}

void CdxIndex::repair_half_changed(uint32_t dctr) {
  if (!file_->writable() || !source_)
    damaged("was left half-changed by a program that stopped; it needs a rebuild (xbase-check --reindex) by a program that may write it");
  drop_all();
  dir_counter_ = dctr;
  dir_known_ = true;
  changing_ = true;
  size_known_ = false;
  for (auto& t : tags_) read_tag_header(t);
  if (exclusive_) {
    write_rebuild(dctr + 1);
  } else {
    std::vector<TagBuild> builds = source_();
    replace_trees(builds, nullptr);
  }
  repaired_ = true;
}

void CdxIndex::repair(Tag& t, const std::string& why) {
  const bool own_scope = !changing_;
  if (own_scope && !begin_change()) fail(r4locked, file_->name() + ": the index stayed locked by another program");
  try {
    if (!source_) fail(e4index, "there is no table to rebuild it from");
    std::vector<TagBuild> builds = source_();
    replace_trees(builds, &t);
  } catch (const Fault& f) {
    if (own_scope) abort_change();
    fail(e4index, file_->name() + ": tag " + t.def.name + ": " + why + "; the tag could not be rebuilt: " + f.message);
  }
  if (own_scope) end_change();
}

// Pages reached from t's root, each once, into *out as they are met;
// throws Fault(e4index) where the tree cannot be walked (out then holds
// those met before).
void CdxIndex::collect_pages(Tag& t, std::vector<uint32_t>* out) {
  std::vector<std::pair<uint32_t, int>> stack{{t.root, 0}};
  std::set<uint32_t> seen;
  const std::string tag = t.def.name.empty() ? std::string("the directory") : "tag " + t.def.name;
  while (!stack.empty()) {
    auto [off, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxDepth || !seen.insert(off).second) damaged(tag + " loops");
    const uint8_t* p = page(t, off);
    out->push_back(off);
    if (page_is_leaf(p)) continue;
    const int n = page_count(p);
    for (int i = 0; i < n; ++i) stack.push_back({interior_child_at(p, t.keylen, i), depth + 1});
  }
}

// Writes new trees for the tags (every tag, or `only`) from their builds
// (one per tag, in the tags' order), each below its own header: the pages
// of its old tree that no other tree reaches are used again, more come from
// the end of the file. No header moves and the file is not cut, so other
// programs that hold the index open keep finding every tag; the roots go
// into the headers when the change scope ends.
void CdxIndex::replace_trees(std::vector<TagBuild>& builds, const Tag* only) {
  if (!changing_) fail(e4index, file_->name() + ": trees are replaced only inside a change scope");
  if (builds.size() != tags_.size()) fail(e4index, file_->name() + ": the table's tags are not the index's");
  std::vector<std::vector<uint32_t>> pages(tags_.size());
  std::vector<bool> sound(tags_.size(), false);
  std::map<uint32_t, int> reached;  // page -> trees that reach it
  for (size_t i = 0; i < tags_.size(); ++i) {
    try {
      collect_pages(tags_[i], &pages[i]);
      sound[i] = true;
    } catch (const Fault&) {
    }
    for (uint32_t off : pages[i]) ++reached[off];
  }
  {
    Tag dir;
    dir.keylen = 10;
    dir.pad = 0;
    uint8_t h[4];
    file_->read(0, h, 4);
    dir.root = le32(h);
    std::vector<uint32_t> dir_pages;
    try {
      collect_pages(dir, &dir_pages);
    } catch (const Fault&) {
    }
    for (uint32_t off : dir_pages) ++reached[off];
  }
  for (size_t i = 0; i < tags_.size(); ++i) {
    Tag& t = tags_[i];
    if (only && only != &t) continue;
    const TagBuild& b = builds[i];
    if (b.keylen != t.keylen) fail(e4index, file_->name() + ": tag " + t.def.name + " has another key length than its field");
    std::vector<uint32_t> reuse;
    if (sound[i])
      for (uint32_t off : pages[i])
        if (reached[off] == 1) reuse.push_back(off);
    std::sort(reuse.begin(), reuse.end());
    std::vector<uint32_t> offs;
    auto offset_of = [&](size_t k) {
      while (offs.size() <= k) offs.push_back(offs.size() < reuse.size() ? reuse[offs.size()] : alloc_page());
      return offs[k];
    };
    std::vector<Page> out;
    const uint32_t root = build_tree(b, offset_of, out);
    // Written in order of offset, runs of neighbouring pages at once.
    std::vector<size_t> order(out.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t c) { return offs[a] < offs[c]; });
    std::vector<uint8_t> run;
    uint32_t run_at = 0;
    for (size_t k = 0; k <= order.size(); ++k) {
      if (k == order.size() || (!run.empty() && offs[order[k]] != run_at + run.size())) {
        if (!run.empty()) file_->write(run_at, run.data(), run.size());
        run.clear();
        if (k == order.size()) break;
      }
      if (run.empty()) run_at = offs[order[k]];
      run.insert(run.end(), out[order[k]].begin(), out[order[k]].end());
    }
    t.cache.clear();
    ++t.generation;
    t.root = root;
    t.touched = true;
  }
}

// Lets the costly part be done before anything is written. The image carries the counter as it
// stands now plus one, and header bytes as they are in the file now, so it should be written
// before another change intervenes.
CdxIndex::Image CdxIndex::compose_rebuild(const std::vector<TagBuild>& builds) {
  return compose_image(builds, dir_counter_ + 1, kept_headers());
}

void CdxIndex::rebuild(const Image& composed) {
  if (!changing_) fail(e4index, file_->name() + ": a composed index is written only inside its change scope");
  write_image(*file_, composed);
  load_headers();
}

void CdxIndex::rebuild(std::vector<TagBuild>* builds) {
  bool own_scope = !changing_;
  if (own_scope && !begin_change()) fail(r4locked, file_->name() + ": the index stayed locked by another program");
  try {
    if (exclusive_) {
      write_rebuild(dir_counter_ + 1, builds);
    } else {
      std::vector<TagBuild> built;
      if (!builds) {
        if (!source_) fail(e4index, file_->name() + ": there is no table to rebuild it from");
        built = source_();
      }
      replace_trees(builds ? *builds : built, nullptr);
    }
  } catch (...) {
    if (own_scope) abort_change();
    throw;
  }
  if (own_scope) end_change();
}

// --- change scope ------------------------------------------------------------

bool CdxIndex::begin_change() {
  if (!lock_range(*file_, kLockTop, 1, LockMode::exclusive, attempts_)) return false;
  try {
    uint32_t dctr = read_dir_counter();
    // A mark found set means that its writer died half way (we hold the
    // index byte): the trees are mended before this change.
    const bool half_changed = mark_->is_set();
    if (!half_changed && (!dir_known_ || dctr != dir_counter_)) {
      drop_all();
      dir_counter_ = dctr;
      dir_known_ = true;
    }
    size_known_ = false;  // read when a page is added or lies past the size known
    for (auto& t : tags_) {
      if (!half_changed && !t.header_known) read_tag_header(t);
      t.touched = false;
    }
    if (!half_changed) mark_->set();
    changing_ = true;
    if (half_changed) repair_half_changed(dctr);
  } catch (...) {
    changing_ = false;
    unlock_range(*file_, kLockTop, 1);
    throw;
  }
  return true;
}

void CdxIndex::end_change() {
  if (!changing_) return;
  try {
    // A tag's header changes with its root; the directory counter tells
    // every reader of every change.
    for (auto& t : tags_) {
      if (!t.touched) continue;
      t.touched = false;
      if (t.root == t.disk_root) continue;
      uint8_t th[12];
      put_le32(th, t.root);
      put_le32(th + 4, t.free);
      put_le32(th + 8, ++t.counter);
      file_->write(t.header, th, 12);
      t.disk_root = t.root;
    }
    write_dir_counter(dir_counter_ + 1);
    dir_counter_ += 1;
    mark_->clear();  // the change is whole
  } catch (...) {
    changing_ = false;
    unlock_range(*file_, kLockTop, 1);
    throw;
  }
  changing_ = false;
  unlock_range(*file_, kLockTop, 1);
}

// Pages already written are not taken back. The mark is left set on purpose, so the next locked
// lookup or change rebuilds the index. The caches go too, since they hold the unfinished pages.
void CdxIndex::abort_change() {
  if (!changing_) return;
  changing_ = false;
  drop_all();
  dir_known_ = false;
  unlock_range(*file_, kLockTop, 1);
}

void CdxIndex::repair_if_half_changed() {
  // The mark may also belong to a writer still at work; recover waits for its lock and then asks
  // again.
  if (mark_->is_set()) recover();
}

// --- lookups -------------------------------------------------------------------

void CdxIndex::at_index(Tag& t, int index, Cursor* c) {
  c->index = index;
  c->key.assign(reinterpret_cast<const char*>(c->entries.key(index, t.keylen)), size_t(t.keylen));
  c->recno = c->entries.recnos[size_t(index)];
}

// Decodes the whole leaf into the cursor, so steps within it need no page. With index -1 the key
// and record number stay as they were, and the caller must place the cursor itself.
void CdxIndex::set_cursor(Tag& t, uint32_t leaf, const uint8_t* page, int index, Cursor* c) {
  decode_leaf_flat(page, t.keylen, t.pad, &c->entries);
  c->valid = true;
  c->leaf = leaf;
  c->generation = t.generation;
  if (index >= 0 && index < c->entries.count) at_index(t, index, c);
}

// Goes down the outermost children to the first or last leaf. If no leaf that way has entries, the
// cursor stays invalid, which is how an empty tag shows.
void CdxIndex::edge(Tag& t, bool to_last, Cursor* c) {
  c->valid = false;
  uint32_t off = t.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) damaged("tag " + t.def.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    const uint8_t* p = page(t, off);
    int n = page_count(p);
    if (page_is_leaf(p)) {
      // Empty leaves are skipped (other programs may leave them).
      for (size_t hops = 0; n == 0; ++hops) {
        uint32_t next = to_last ? page_left(p) : page_right(p);
        if (next == kNoPage) return;
        // A chain cannot have more leaves than the file has pages, so more steps than that mean a
        // circle.
        if (hops > file_size_ / kPageSize) damaged("tag " + t.def.name + ": the sibling chain loops");
        off = next;
        p = page(t, off);
        n = page_count(p);
      }
      set_cursor(t, off, p, to_last ? n - 1 : 0, c);
      return;
    }
    if (n == 0) damaged("tag " + t.def.name + ": empty interior node at " + std::to_string(off));
    off = interior_child_at(p, t.keylen, to_last ? n - 1 : 0);
  }
}

// Finds the first entry at or after the pair of key and record number. With records 4 and 9 under
// one key, asking for record 5 lands on 9. Past the last entry the cursor is invalid.
void CdxIndex::seek_in(Tag& t, const std::string& key, uint32_t recno, Cursor* c) {
  c->valid = false;
  uint32_t off = t.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) damaged("tag " + t.def.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    const uint8_t* p = page(t, off);
    if (page_is_leaf(p)) {
      set_cursor(t, off, p, -1, c);
      int i = flat_lower_bound(c->entries, t.keylen, key.data(), key.size(), recno);
      // All entries of this leaf come before the one sought, or it is empty; the answer is then
      // the first fitting entry further right.
      for (size_t hops = 0; i == c->entries.count; ++hops) {
        uint32_t right = c->entries.right;
        if (right == kNoPage) {
          c->valid = false;
          return;
        }
        if (hops > file_size_ / kPageSize) damaged("tag " + t.def.name + ": the sibling chain loops");
        off = right;
        set_cursor(t, off, page(t, off), -1, c);
        i = flat_lower_bound(c->entries, t.keylen, key.data(), key.size(), recno);
      }
      at_index(t, i, c);
      return;
    }
    if (page_count(p) == 0) damaged("tag " + t.def.name + ": empty interior node at " + std::to_string(off));
    interior_child(p, t.keylen, key.data(), key.size(), recno, &off);
  }
}

void CdxIndex::first(Tag& t, Cursor* c) {
  read_op(t, [&] { edge(t, false, c); });
}
void CdxIndex::last(Tag& t, Cursor* c) {
  read_op(t, [&] { edge(t, true, c); });
}
void CdxIndex::lower_bound(Tag& t, const std::string& key, uint32_t recno, Cursor* c) {
  read_op(t, [&] { seek_in(t, key, recno, c); });
}

// Moves c to the nearest leaf with entries from `off` on (forward: along
// right links, else left), checking that it continues the order. False at
// the tag's end.
bool CdxIndex::leaf_after(Tag& t, uint32_t off, bool forward, Cursor* c) {
  for (size_t hops = 0;; ++hops) {
    if (off == kNoPage) {
      c->valid = false;
      return false;
    }
    if (hops > file_size_ / kPageSize + 1) damaged("tag " + t.def.name + ": the sibling chain loops");
    const uint8_t* p = page(t, off);
    int n = page_count(p);
    if (n == 0) {
      off = forward ? page_right(p) : page_left(p);
      continue;
    }
    // Kept aside because set_cursor overwrites the cursor's key, and the new entry must be
    // compared with the old one.
    seek_key_ = c->key;
    uint32_t was = c->recno;
    set_cursor(t, off, p, forward ? 0 : n - 1, c);
    int order = compare_entry(c->key, c->recno, seek_key_, was);
    // The first entry of a right neighbour must lie strictly after the old place, the last of a
    // left one strictly before it. A wrong link is caught here rather than giving entries twice or
    // leaving some out.
    if (forward ? order <= 0 : order >= 0)
      damaged("tag " + t.def.name + ": the sibling chain runs out of order at page " + std::to_string(off));
    return true;
  }
}

void CdxIndex::next(Tag& t, Cursor* c) {
  if (!c->valid) return;
  read_op(t, [&] {
    // The tag has changed since the cursor was placed, so leaf and index may be wrong; only key
    // and record number still tell the place. If record 7 was removed and 9 follows, the seek
    // lands on 9, which is already the answer.
    if (c->generation != t.generation) {
      seek_key_ = c->key;
      uint32_t r = c->recno;
      seek_in(t, seek_key_, r, c);
      if (!c->valid || c->key != seek_key_ || c->recno != r) return;  // gone: already on the next
    }
    if (c->index + 1 < c->entries.count) {
      at_index(t, c->index + 1, c);
      return;
    }
    leaf_after(t, c->entries.right, true, c);
  });
}

void CdxIndex::recnos_of(Tag& t, const std::string& key, std::vector<uint32_t>* out) {
  read_op(t, [&] {
    out->clear();
    Cursor c;
    seek_in(t, key, 0, &c);
    while (c.valid) {
      for (int i = c.index; i < c.entries.count; ++i) {
        if (std::memcmp(c.entries.key(i, t.keylen), key.data(), key.size()) != 0) return;
        out->push_back(c.entries.recnos[size_t(i)]);
      }
      at_index(t, c.entries.count - 1, &c);
      leaf_after(t, c.entries.right, true, &c);
    }
  });
}

void CdxIndex::prev(Tag& t, Cursor* c) {
  if (!c->valid) return;
  read_op(t, [&] {
    // Unlike in next, the step back is needed even if the entry is gone: the seek lands on the
    // entry itself or on its follower, and in both cases the one before is wanted.
    if (c->generation != t.generation) {
      seek_key_ = c->key;
      uint32_t r = c->recno;
      seek_in(t, seek_key_, r, c);
      if (!c->valid) {  // everything is before the old place
        edge(t, true, c);
        return;
      }
    }
    if (c->index > 0) {
      at_index(t, c->index - 1, c);
      return;
    }
    leaf_after(t, c->entries.left, false, c);
  });
}

// Returns the tag's entries in index order, all in memory. Each step is a read of its own, so
// another program may change the index between two of them.
std::vector<NodeEntry> CdxIndex::scan(Tag& t) {
  std::vector<NodeEntry> out;
  Cursor c;
  first(t, &c);
  while (c.valid) {
    out.push_back({c.key, c.recno, 0});
    next(t, &c);
  }
  return out;
}

// Collects what is wrong instead of stopping at the first finding; an empty result means nothing
// was found. An error that read_op passes on becomes one more line.
std::vector<std::string> CdxIndex::verify(Tag& t) {
  std::vector<std::string> out;
  struct LeafInfo {
    uint32_t off, left, right;
  };
  try {
    read_op(t, [&] {
      // The walk may be started again under the lock, and findings of the broken-off round must
      // not stay.
      out.clear();
      std::vector<LeafInfo> leaves;
      std::set<uint32_t> seen;
      int leaf_depth = -1;
      auto where = [](uint32_t off) { return "page " + std::to_string(off); };
      // A std::function, since the walk calls itself and a plain lambda has no name to do so.
      std::function<void(uint32_t, int, const NodeEntry*)> walk = [&](uint32_t off, int depth, const NodeEntry* up) {
        if (depth > kMaxDepth) {
          out.push_back("deeper than " + std::to_string(kMaxDepth) + " levels");
          return;
        }
        if (!seen.insert(off).second) {
          out.push_back(where(off) + " is reached twice");
          return;
        }
        Node n = load(t, off);
        if (bool(n.attr & kAttrRoot) != (depth == 0)) out.push_back(where(off) + " has a wrong root mark");
        // An interior entry repeats the last key and record number of its child; searches choose
        // their way by it, so a difference can hide entries.
        if (up && (n.entries.empty() || n.entries.back().key != up->key || n.entries.back().recno != up->recno))
          out.push_back("the key above " + where(off) + " is not its last key");
        if (n.leaf()) {
          if (leaf_depth < 0) leaf_depth = depth;
          if (depth != leaf_depth) out.push_back(where(off) + " is a leaf on another level than the others");
          leaves.push_back({off, n.left, n.right});
          return;
        }
        if (n.entries.empty()) out.push_back(where(off) + " is an empty interior node");
        for (auto& e : n.entries) walk(e.child, depth + 1, &e);
      };
      walk(t.root, 0, nullptr);
      // The walk met the leaves from left to right, so each one's links must name its neighbours
      // in that list, with none at the two ends.
      for (size_t i = 0; i < leaves.size(); ++i) {
        uint32_t want_left = i ? leaves[i - 1].off : kNoPage;
        uint32_t want_right = i + 1 < leaves.size() ? leaves[i + 1].off : kNoPage;
        if (leaves[i].left != want_left || leaves[i].right != want_right)
          out.push_back(where(leaves[i].off) + " has sibling links that do not follow the tree");
      }
    });
  } catch (const Fault& f) {
    out.push_back(f.message);
  }
  return out;
}

// --- changes -------------------------------------------------------------------

bool CdxIndex::try_store(Tag& t, uint32_t off, const Node& n) {
  Page p;
  bool ok = n.leaf() ? encode_leaf(n, t.keylen, t.pad, p.data()) : encode_interior(n, t.keylen, p.data());
  if (!ok) return false;
  store_page(t, off, p.data());
  return true;
}

// Writes to the file and the cache together, so later reads in the same scope see the change.
// `page` must not point into the tag's cache, which may be emptied before the copy. The new
// generation sends open cursors back to seek.
void CdxIndex::store_page(Tag& t, uint32_t off, const uint8_t* page) {
  file_->write(off, page, kPageSize);
  if (t.cache.size() >= kCacheLimit) t.cache.clear();
  std::memcpy(t.cache[off].data(), page, kPageSize);
  t.touched = true;
  ++t.generation;
}

// The common case of an insert, done on the leaf's page as it is: the entry
// fits and is not the leaf's last, so no node above changes. False when
// the general way must do it; *done when the entry was there already.
bool CdxIndex::insert_in_leaf(Tag& t, const Level& leaf, const std::string& key, uint32_t recno, bool* done) {
  const uint8_t* p = page(t, leaf.off);
  const uint16_t attr = page_attr(p);
  decode_leaf_flat(p, t.keylen, t.pad, &work_);
  const size_t kl = size_t(t.keylen);
  int i = flat_lower_bound(work_, t.keylen, key.data(), kl, recno);
  if (i < work_.count && work_.recnos[size_t(i)] == recno && std::memcmp(work_.key(i, t.keylen), key.data(), kl) == 0) {
    *done = true;
    return true;
  }
  // The new entry would become the leaf's last, and the node above repeats that key, so the
  // general way has to carry it upward. An empty leaf ends up here too.
  if (i == work_.count) return false;
  const size_t n = size_t(work_.count);
  if (work_.keys.size() < (n + 1) * kl) work_.keys.resize((n + 1) * kl);
  if (work_.recnos.size() < n + 1) work_.recnos.resize(n + 1);
  uint8_t* at = work_.keys.data() + size_t(i) * kl;
  // Keys and record numbers lie in two arrays and both must shift alike. With records 3 and 7 and
  // a new one between them, i is 1 and one entry moves up.
  std::memmove(at + kl, at, (n - size_t(i)) * kl);
  std::memcpy(at, key.data(), kl);
  std::memmove(work_.recnos.data() + i + 1, work_.recnos.data() + i, (n - size_t(i)) * sizeof(uint32_t));
  work_.recnos[size_t(i)] = recno;
  work_.count = int(n + 1);
  Page out;
  // The leaf is full: only work_ has been altered, so insert can start over from the page and
  // split it.
  if (!encode_leaf_flat(work_, attr, t.keylen, t.pad, out.data())) return false;
  store_page(t, leaf.off, out.data());
  *done = true;
  return true;
}

// The common case of a removal: the entry is not the leaf's last, so no
// node above changes. False when the general way must do it; *found tells
// whether the entry was there.
bool CdxIndex::remove_in_leaf(Tag& t, const Level& leaf, const std::string& key, uint32_t recno, bool* found) {
  const uint8_t* p = page(t, leaf.off);
  const uint16_t attr = page_attr(p);
  decode_leaf_flat(p, t.keylen, t.pad, &work_);
  const size_t kl = size_t(t.keylen);
  int i = flat_lower_bound(work_, t.keylen, key.data(), kl, recno);
  *found = i < work_.count && work_.recnos[size_t(i)] == recno &&
           std::memcmp(work_.key(i, t.keylen), key.data(), kl) == 0;
  // Nothing to remove is also a finished job: true here, with *found false.
  if (!*found) return true;
  // Without its last entry the leaf gets a new last key, or becomes empty, and both concern the
  // node above.
  if (i == work_.count - 1) return false;
  const size_t n = size_t(work_.count);
  uint8_t* at = work_.keys.data() + size_t(i) * kl;
  std::memmove(at, at + kl, (n - size_t(i) - 1) * kl);
  std::memmove(work_.recnos.data() + i, work_.recnos.data() + i + 1, (n - size_t(i) - 1) * sizeof(uint32_t));
  work_.count = int(n - 1);
  Page out;
  if (!encode_leaf_flat(work_, attr, t.keylen, t.pad, out.data())) return false;
  store_page(t, leaf.off, out.data());
  return true;
}

// Changes a node's attributes or sibling links on its page as it lies, so
// that a node another program packed is never encoded again for them.
void CdxIndex::patch_page(Tag& t, uint32_t off, const std::function<void(uint8_t*)>& edit) {
  Page p;
  std::memcpy(p.data(), page(t, off), kPageSize);
  edit(p.data());
  store_page(t, off, p.data());
}

// For nodes that are expected to fit; if one does not, this is reported as damage.
void CdxIndex::store(Tag& t, uint32_t off, const Node& n) {
  if (!try_store(t, off, n)) damaged("tag " + t.def.name + ": node at " + std::to_string(off) + " does not fit its page");
}

// Only reserves the place behind the last page; the file grows when the page is stored. A size of
// 5000 is rounded up to 5120 with pages of 512. The size is read once per change and then counted
// on, so two new pages get different offsets before either is written.
uint32_t CdxIndex::alloc_page() {
  if (!size_known_) {
    file_size_ = file_->size();
    size_known_ = true;
  }
  uint64_t off = (file_size_ + kPageSize - 1) / kPageSize * kPageSize;
  if (off + kPageSize > 0xFFFFFFF0u) damaged("the index has grown to its largest size");
  file_size_ = off + kPageSize;
  return uint32_t(off);
}

// Records the way from root to leaf with the entry taken at each level. The nodes are left
// undecoded, since most changes end in the leaf; node_of fills them in when needed.
std::vector<CdxIndex::Level> CdxIndex::descend(Tag& t, const std::string& key, uint32_t recno) {
  std::vector<Level> path;
  uint32_t off = t.root;
  for (int depth = 0;; ++depth) {
    if (depth > kMaxDepth) damaged("tag " + t.def.name + " is deeper than " + std::to_string(kMaxDepth) + " levels");
    const uint8_t* p = page(t, off);
    if (page_is_leaf(p)) {
      path.push_back({off, Node(), 0, false});
      return path;
    }
    if (page_count(p) == 0) damaged("tag " + t.def.name + ": empty interior node at " + std::to_string(off));
    uint32_t child = 0;
    int idx = interior_child(p, t.keylen, key.data(), key.size(), recno, &child);
    path.push_back({off, Node(), idx, false});
    off = child;
  }
}

// Once loaded, this copy is the working one: edits to it reach the page only through store.
Node& CdxIndex::node_of(Tag& t, Level& L) {
  if (!L.loaded) {
    L.node = load(t, L.off);
    L.loaded = true;
  }
  return L.node;
}

// Whether the entry L's descent took holds e's key and record number.
bool CdxIndex::entry_is(Tag& t, const Level& L, const NodeEntry& e) {
  if (L.loaded) {
    const NodeEntry& pe = L.node.entries[size_t(L.idx)];
    return pe.recno == e.recno && pe.key == e.key;
  }
  // Reads the entry in the page without decoding the node: 12 bytes of head, then key, record
  // number and child for each entry. With length 10 an entry takes 18 bytes, so entry 2 starts at
  // 48 and its record number at 58.
  const uint8_t* m = page(t, L.off) + 12 + size_t(L.idx) * (size_t(t.keylen) + 8);
  return be32(m + t.keylen) == e.recno && std::memcmp(m, e.key.data(), size_t(t.keylen)) == 0;
}

void CdxIndex::insert(Tag& t, const std::string& key0, uint32_t recno) {
  std::string key = key0;
  key.resize(size_t(t.keylen), char(t.pad));
  std::vector<Level> path = descend(t, key, recno);
  bool done = false;
  if (insert_in_leaf(t, path.back(), key, recno, &done) && done) return;
  {
    auto& es = node_of(t, path.back()).entries;
    size_t i = 0;
    while (i < es.size() && compare_entry(es[i].key, es[i].recno, key, recno) < 0) ++i;
    if (i < es.size() && es[i].key == key && es[i].recno == recno) return;  // already there
    es.insert(es.begin() + long(i), NodeEntry{key, recno, 0});
  }
  bool split = false;
  uint32_t right_off = 0;
  NodeEntry left_last, right_last;
  for (int lv = int(path.size()) - 1; lv >= 0; --lv) {
    Level& L = path[size_t(lv)];
    Node& n = node_of(t, L);
    if (lv < int(path.size()) - 1) {
      NodeEntry& ce = n.entries[size_t(L.idx)];
      ce.key = left_last.key;
      ce.recno = left_last.recno;
      if (split) n.entries.insert(n.entries.begin() + L.idx + 1, NodeEntry{right_last.key, right_last.recno, right_off});
    }
    if (try_store(t, L.off, n)) {
      split = false;
      left_last = n.entries.back();
      if (lv > 0 && entry_is(t, path[size_t(lv - 1)], left_last)) return;
      continue;
    }
    // Split: the upper half moves to a new right sibling.
    Node right;
    right.attr = uint16_t(n.attr & ~kAttrRoot);
    n.attr = uint16_t(n.attr & ~kAttrRoot);
    std::vector<NodeEntry> all = std::move(n.entries);
    size_t mid = all.size() / 2;
    Page scratch;
    for (int tries = 0;; ++tries) {
      n.entries.assign(all.begin(), all.begin() + long(mid));
      right.entries.assign(all.begin() + long(mid), all.end());
      bool lfit = n.leaf() ? encode_leaf(n, t.keylen, t.pad, scratch.data()) : encode_interior(n, t.keylen, scratch.data());
      bool rfit = right.leaf() ? encode_leaf(right, t.keylen, t.pad, scratch.data()) : encode_interior(right, t.keylen, scratch.data());
      if (lfit && rfit) break;
      if (tries > int(all.size()) || (!lfit && !rfit)) damaged("tag " + t.def.name + ": a node cannot be split");
      if (!lfit) --mid; else ++mid;
      if (mid == 0 || mid >= all.size()) damaged("tag " + t.def.name + ": a node cannot be split");
    }
    uint32_t roff = alloc_page();
    right.left = L.off;
    right.right = n.right;
    if (n.right != kNoPage) patch_page(t, n.right, [&](uint8_t* p) { put_le32(p + 4, roff); });
    n.right = roff;
    store(t, roff, right);
    store(t, L.off, n);
    split = true;
    right_off = roff;
    left_last = n.entries.back();
    right_last = right.entries.back();
    if (lv == 0) {
      Node root;
      root.attr = kAttrRoot;
      root.entries = {{left_last.key, left_last.recno, L.off}, {right_last.key, right_last.recno, roff}};
      uint32_t noff = alloc_page();
      store(t, noff, root);
      t.root = noff;
    }
  }
}

bool CdxIndex::remove(Tag& t, const std::string& key0, uint32_t recno) {
  std::string key = key0;
  key.resize(size_t(t.keylen), char(t.pad));
  std::vector<Level> path = descend(t, key, recno);
  bool found = false;
  if (remove_in_leaf(t, path.back(), key, recno, &found)) return found;
  {
    auto& es = node_of(t, path.back()).entries;
    size_t i = 0;
    while (i < es.size() && !(es[i].key == key && es[i].recno == recno)) ++i;
    if (i == es.size()) return false;
    es.erase(es.begin() + long(i));
  }
  bool child_gone = false;
  NodeEntry child_last;
  for (int lv = int(path.size()) - 1; lv >= 0; --lv) {
    Level& L = path[size_t(lv)];
    Node& n = node_of(t, L);
    if (lv < int(path.size()) - 1) {
      if (child_gone) {
        n.entries.erase(n.entries.begin() + L.idx);
      } else {
        n.entries[size_t(L.idx)].key = child_last.key;
        n.entries[size_t(L.idx)].recno = child_last.recno;
      }
    }
    if (n.entries.empty() && lv > 0) {
      // The node leaves the tree; its page is not reused before a rebuild.
      if (n.left != kNoPage) patch_page(t, n.left, [&](uint8_t* p) { put_le32(p + 8, n.right); });
      if (n.right != kNoPage) patch_page(t, n.right, [&](uint8_t* p) { put_le32(p + 4, n.left); });
      child_gone = true;
      continue;
    }
    child_gone = false;
    if (lv == 0 && n.entries.empty()) {
      n.attr = kAttrRoot | kAttrLeaf;
      n.left = n.right = kNoPage;
    }
    store(t, L.off, n);
    if (lv > 0) {
      child_last = n.entries.back();
      if (entry_is(t, path[size_t(lv - 1)], child_last)) return true;
    }
  }
  // A root with a single child hands the root over to it.
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    Node r = load(t, t.root);
    if (r.leaf() || r.entries.size() != 1) break;
    uint32_t child = r.entries[0].child;
    patch_page(t, child, [&](uint8_t* p) {
      put_le16(p, uint16_t(page_attr(p) | kAttrRoot));
      put_le32(p + 4, kNoPage);
      put_le32(p + 8, kNoPage);
    });
    t.root = child;
    t.touched = true;
  }
  return true;
}

}  // namespace xtable
