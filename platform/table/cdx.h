// The structural CDX compound index: a tag directory and one B+tree per tag.
//
// What stays true between programs:
//  - Every change by any program raises the tag directory's change counter
//    (offset 8 of the file). Cached pages of every tag are trusted only
//    while that counter equals the value read when they were cached; when
//    it moved, every tag's pages are dropped. A lookup whose pages are all
//    cached costs one read of the counter; a page missing from the cache is
//    read under a shared lock on the index byte (so never torn by a writer,
//    which holds it exclusively), and a lookup that finds the counter moved
//    or a page missing starts again under that lock.
//  - A change happens inside a change scope: the index byte locked
//    exclusively, the change mark set (see change_mark.h), then pages, the
//    headers of the tags changed, the directory counter raised, and last
//    the mark cleared. A mark found while holding the index byte therefore
//    means that its writer died half way: the trees are rebuilt from the
//    table (through the rebuild source the table installs) before any page
//    of them is used.
//  - Other programs keep the offsets of the tag headers they read when they
//    opened the index. So while the table may be open elsewhere, changes
//    write pages in place or add pages at the end of the file, and even a
//    rebuild (of a damaged tag, of a half-changed index, after a pack in
//    place) replaces only the trees below the headers, which stay where
//    they are; the file is never cut. Only a table open exclusively has its
//    index written anew in a new layout.
//  - Header bytes this store does not own (16 to 500 of every header: other
//    programs' lengths, signatures and names) are kept as they are, also
//    across a rebuild.
// Trees: entries in ascending (key, record number) order, also in descending
// tags; interior entries carry the last key of their child. Nodes split when
// full and leave the tree when empty; emptied pages are not reused until the
// next rebuild.
#pragma once

#include <aio.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/table/cdx_page.h"
#include "platform/table/change_mark.h"
#include "platform/table/file_io.h"

namespace xtable {

constexpr int kMaxKeyLen = 240;

struct TagDef {
  std::string name;  // upper case, up to 10 characters
  std::string expression;
  std::string filter;  // empty: none
  bool descending = false;
  bool unique = false;
};

struct Tag {
  TagDef def;
  uint32_t header = 0;  // file offset of the tag's header
  int keylen = 0;
  uint8_t pad = ' ';  // ' ' character keys, 0 numeric keys
  uint32_t root = 0;
  uint32_t counter = 0;  // as last read
  uint32_t free = 0;     // the header's free-page field, kept as read
  uint32_t disk_root = 0;  // the root the header in the file names
  bool header_known = false;  // root and counter read since the directory counter last moved
  std::unordered_map<uint32_t, std::array<uint8_t, kPageSize>> cache;
  bool touched = false;  // changed inside the current change scope
  uint64_t generation = 0;  // raised whenever cached pages may differ from before
  FileStamp stamp;          // the index file when the counters were last read
};

// A position in a tag: the entry and its leaf's entries, decoded when the
// cursor came to the leaf (the buffers are reused from leaf to leaf).
struct Cursor {
  bool valid = false;
  uint32_t leaf = 0;
  int index = 0;
  FlatLeaf entries;
  std::string key;
  uint32_t recno = 0;
  uint64_t generation = 0;  // the tag's generation when the leaf was read
};

// The header bytes of an index that belong to other programs, by tag name
// ("" the directory), for a rebuild to keep.
using KeptHeaders = std::map<std::string, std::vector<uint8_t>>;

// What a (re)build writes for one tag: its entries side by side, key i
// (keylen bytes, padded) at key(i) with record number recnos[i]. A build
// handed to write_image is sorted by (key, record number); sort() puts it in
// that order, keeping entries of equal keys in record order.
struct TagBuild {
  TagDef def;
  int keylen = 0;
  uint8_t pad = ' ';
  std::vector<uint8_t> keys;
  std::vector<uint32_t> recnos;

  size_t size() const { return recnos.size(); }
  const uint8_t* key(size_t i) const { return keys.data() + i * size_t(keylen); }
  // Room for n more entries.
  void reserve(size_t n);
  // Appends an entry; its key bytes (keylen of them) are to be written at
  // the pointer returned.
  uint8_t* add(uint32_t recno);
  void sort();
};

class CdxIndex {
 public:
  ~CdxIndex();
  CdxIndex(const CdxIndex&) = delete;
  CdxIndex& operator=(const CdxIndex&) = delete;
  // Reads the directory and the tag headers; throws Fault(e4index). The
  // change mark is kept in the file at mark_path (made there when the index
  // may be written).
  static std::unique_ptr<CdxIndex> open(std::shared_ptr<File> file, const std::string& mark_path, bool may_write);
  // A complete index file composed in memory: its pages from offset 1024
  // on, and the directory's header, which is written last.
  struct Image {
    std::vector<uint8_t> pages;
    std::vector<uint8_t> header;
  };
  // Composes a complete index file (for a new table and for rebuilds), with
  // the header bytes of other programs in `kept`.
  static Image compose_image(const std::vector<TagBuild>& tags, uint32_t counter, const KeptHeaders& kept = {});
  static void write_image(File& file, const Image& image);
  static void write_image(File& file, const std::vector<TagBuild>& tags, uint32_t counter,
                          const KeptHeaders& kept = {});

  File& file() { return *file_; }
  std::vector<Tag>& tags() { return tags_; }
  Tag* find_tag(const std::string& name);

  // Called with the index byte held exclusively when the index must be
  // rebuilt; returns every tag's sorted entries, built from the table.
  void set_rebuild_source(std::function<std::vector<TagBuild>()> source) { source_ = std::move(source); }
  void set_lock_attempts(int attempts) { attempts_ = attempts; }
  // Read-only users: a tag's counters are not read again while the file is
  // unchanged since they were (see FileStamp).
  void set_trust_unchanged_file(bool trust) { trust_unchanged_ = trust; }

  // Change scope. begin_change returns false when the lock stayed refused.
  bool begin_change();
  void end_change();
  // Leaves a failed change: unlocks and keeps the mark, so the next user
  // rebuilds the index.
  void abort_change();
  // Rebuilds at once when the mark of a dead writer is found.
  void repair_if_half_changed();
  bool changing() const { return changing_; }
  // Whether the table is open here exclusively: only then is the index
  // ever written anew in a new layout.
  void set_exclusive(bool exclusive) { exclusive_ = exclusive; }
  // Rebuilds every tag now (inside a change scope, or taking one), from
  // `builds` when given, else from the rebuild source: the whole file
  // written anew when the table is open exclusively, else every tree
  // replaced below its own header.
  void rebuild(std::vector<TagBuild>* builds = nullptr);
  // Replaces t's tree, from the rebuild source, below its own header
  // (inside a change scope, or taking one). A tag that cannot be rebuilt
  // fails with Fault(e4index) naming the file, the tag, `why` and what
  // stood in the way.
  void repair(Tag& t, const std::string& why);
  // A whole new file in two steps, both inside one change scope and only
  // while no other program can have the table open, so that the work of
  // building can be done while something else waits (the pack's sync):
  // compose, then write what was composed.
  Image compose_rebuild(const std::vector<TagBuild>& builds);
  void rebuild(const Image& composed);

  // Lookups (each safe against other programs' changes).
  void first(Tag& t, Cursor* c);
  void last(Tag& t, Cursor* c);
  // First entry >= (key, recno); key may be shorter than the key length.
  void lower_bound(Tag& t, const std::string& key, uint32_t recno, Cursor* c);
  void next(Tag& t, Cursor* c);
  void prev(Tag& t, Cursor* c);
  // The record numbers of every entry whose key is `key` (the key length
  // long), in tag order: one lookup, however many leaves they fill.
  void recnos_of(Tag& t, const std::string& key, std::vector<uint32_t>* out);

  // Changes (inside a change scope). remove returns false when the entry
  // was not there.
  void insert(Tag& t, const std::string& key, uint32_t recno);
  bool remove(Tag& t, const std::string& key, uint32_t recno);

  // Every entry of a tag in order, read from the file (for checks).
  std::vector<NodeEntry> scan(Tag& t);
  // Structural problems of a tag's tree: interior keys that are not the last
  // key of their child, leaves at different depths, sibling links that do
  // not follow the tree, pages reached twice. Empty: sound.
  std::vector<std::string> verify(Tag& t);
  // Whether a damaged tree found by a lookup is rebuilt at once (the
  // default) or reported as an error (for checks).
  void set_auto_repair(bool on) { auto_repair_ = on; }
  // True once this object rebuilt a half-changed index.
  bool repaired() const { return repaired_; }

  // True while the change mark of a dead writer stands.
  bool half_changed() { return mark_->is_set(); }

  // Drops every cached page.
  void forget();

  // Starts reading the directory's change counter in the background, for
  // the next lookup made without the lock to take instead of reading it
  // then: on a file system other hosts share the read is a round trip to
  // the server, which so goes on while the program does other work (a
  // write of its own). A lookup that finds the counter so read unlike the
  // one its caches were filled at goes the locked way, as always; a lookup
  // more than 50 ms after the start reads the counter afresh. Nothing where
  // the counter is mapped into memory.
  void read_counter_ahead();

 private:
  explicit CdxIndex(std::shared_ptr<File> f) : file_(std::move(f)) {}
  // The counter; `ahead` takes the one read_counter_ahead read, where one
  // is under way (any other read lets it go).
  uint32_t read_dir_counter(bool ahead = false);
  bool end_counter_ahead(uint32_t* value);
  void write_dir_counter(uint32_t counter);
  void drop_all();
  void read_tag_header(Tag& t);
  KeptHeaders kept_headers();
  void write_rebuild(uint32_t counter, std::vector<TagBuild>* builds = nullptr);
  void repair_half_changed(uint32_t counter);
  void collect_pages(Tag& t, std::vector<uint32_t>* out);
  void replace_trees(std::vector<TagBuild>& builds, const Tag* only);
  void patch_page(Tag& t, uint32_t off, const std::function<void(uint8_t*)>& edit);
  void check_page_offset(Tag& t, uint32_t off);
  struct Restart {};
  struct HalfChanged {};
  // A node on the way down to a leaf; interior nodes are decoded only when
  // a change reaches them.
  struct Level {
    uint32_t off;
    Node node;
    int idx;  // the child taken (interior nodes)
    bool loaded;
  };
  Node& node_of(Tag& t, Level& L);
  bool entry_is(Tag& t, const Level& L, const NodeEntry& e);
  std::vector<Level> descend(Tag& t, const std::string& key, uint32_t recno);
  bool try_store(Tag& t, uint32_t off, const Node& n);
  void store_page(Tag& t, uint32_t off, const uint8_t* page);
  bool insert_in_leaf(Tag& t, const Level& leaf, const std::string& key, uint32_t recno, bool* done);
  bool remove_in_leaf(Tag& t, const Level& leaf, const std::string& key, uint32_t recno, bool* found);
  template <class Op>
  void read_op(Tag& t, Op op);
  void check_for_read(Tag& t, bool locked);
  void recover();
  void load_headers();
  const uint8_t* page(Tag& t, uint32_t off);
  Node load(Tag& t, uint32_t off);
  void store(Tag& t, uint32_t off, const Node& n);
  uint32_t alloc_page();
  void seek_in(Tag& t, const std::string& key, uint32_t recno, Cursor* c);
  void edge(Tag& t, bool to_last, Cursor* c);
  void set_cursor(Tag& t, uint32_t leaf, const uint8_t* page, int index, Cursor* c);
  void at_index(Tag& t, int index, Cursor* c);
  bool leaf_after(Tag& t, uint32_t off, bool forward, Cursor* c);
  [[noreturn]] void damaged(const std::string& what);

  std::shared_ptr<File> file_;
  std::unique_ptr<ChangeMark> mark_;
  std::vector<Tag> tags_;
  uint32_t dir_counter_ = 0;
  bool dir_known_ = false;  // dir_counter_ was read under a lock and the caches agree with it
  bool size_known_ = false;  // file_size_ was read inside the current change scope
  uint64_t file_size_ = 0;
  bool locked_read_ = false;  // a shared lock is held for the current lookup
  bool changing_ = false;
  int attempts_ = -1;
  bool auto_repair_ = true;
  bool trust_unchanged_ = false;
  bool repaired_ = false;
  bool exclusive_ = false;
  uint8_t* head_ = nullptr;  // the file's first page, mapped (see open)
  std::unique_ptr<aiocb> counter_io_;  // read_counter_ahead's read, while under way
  uint8_t counter_buf_[4] = {};
  std::chrono::steady_clock::time_point counter_since_;  // when it started
  static constexpr std::chrono::milliseconds kCounterAheadServes{50};
  bool head_writable_ = false;
  std::function<std::vector<TagBuild>()> source_;
  Node scratch_;            // a page being checked as it is read from the file
  FlatLeaf work_;           // a leaf being changed in place
  std::string seek_key_;    // a cursor's key while it is sought again
};

}  // namespace xtable
