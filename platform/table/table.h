// One xBase table: its DBF, its FPT memo file and its structural CDX, shared
// with other programs.
//
// The table keeps no current record: callers read records into buffers of
// their own and hand back whole records to write. Every change is one unit:
//   record change: record lock -> index change scope -> memos, record, keys
//                  (a change of no key and no memo: record lock -> record)
//   append:        header lock -> new record's lock -> index change scope ->
//                  memos, record, count, keys
//   pack:          file lock -> header lock -> index change scope -> records, index rebuilt
//                  (the records into a new file renamed over the old one, and
//                  the index written anew, when no one else has the table
//                  open; otherwise the records in place and every tag's tree
//                  replaced below its own header)
// so a program killed at any point loses at most the record being written,
// and the index change mark (see cdx.h) makes the next user rebuild the
// index from the records. (A table open exclusively leaves its changes of
// no key and no memo to its writing thread, RecordWriter: a program killed
// meanwhile loses those still queued, at most a megabyte of records; no key
// is among them, so the index stays true to the records.)
// Lock waits follow lock_attempts; a lock that stays
// refused returns false and changes nothing. The locks lie where the table
// flag puts them (lock.h), so other xBase programs' locks meet them.
// The record count is what the file holds (records_in_file); a writable open
// raises a header count that lags behind it, so other programs see every
// record too, and mends a file cut short (dbf_mend.cpp): the whole records
// stay, the piece of a record cut short is put aside, the header counts the
// records there are and the index is rebuilt.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/table/cdx.h"
#include "platform/table/dbf.h"
#include "platform/table/fpt.h"
#include "platform/table/lock.h"
#include "platform/table/record_writer.h"
#include "platform/table/status.h"

namespace xtable {

struct OpenOptions {
  bool exclusive = false;  // refuse every other program while open
  bool read_only = false;  // never write
  int lock_attempts = -1;  // -1: wait without limit
  bool open_index = true;  // open the structural CDX
  bool replace = false;    // create: replace a table that exists (when no one uses it)
};

// Field texts for memo fields, by field index, to be stored with a record.
using MemoTexts = std::map<int, std::string>;

class Table {
 public:
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // `name` is a path without extension; the files are found without regard
  // to case (players -> PLAYERS.DBF, PLAYERS.CDX, PLAYERS.FPT).
  static Status open(const std::string& name, const OpenOptions& opt, std::unique_ptr<Table>* out);
  // Creates the files (upper-case names) and opens the new table.
  static Status create(const std::string& name, const std::vector<FieldDesc>& fields, const std::vector<TagDef>& tags,
                       const OpenOptions& opt, std::unique_ptr<Table>* out);

  const DbfLayout& layout() const { return layout_; }
  const std::string& dbf_name() const { return dbf_->name(); }
  const std::string& dbf_path() const { return dbf_->path(); }
  File& dbf_file() { return *dbf_; }
  const LockPlaces& lock_places() const { return locks_; }
  // What the open mended (a header count raised to the records the file
  // holds, a file cut short), for the program to report; empty when nothing.
  const std::string& mended() const { return mended_; }
  MemoHeader memo_header() const { return read_fpt_header(*fpt_); }
  bool read_only() const { return opt_.read_only; }
  bool exclusive() const { return opt_.exclusive; }
  bool has_memo_file() const { return fpt_ != nullptr; }
  CdxIndex* index() { return cdx_.get(); }
  void set_lock_attempts(int attempts);

  // Records in the file now. A table open exclusively changes its length
  // only through this object: the length is asked of the file once, and
  // again after an append or a pack.
  uint32_t count() const;
  // Records in the file as this host last saw its size (File::size_seen):
  // on a network file system perhaps without another host's last appends.
  uint32_t count_seen() const;
  // Reads record recno (1..count) into buf (record_len bytes); throws
  // Fault(e4read) for a record the file does not hold.
  void read_record(uint32_t recno, uint8_t* buf) const;
  // Reads up to n records from `first` into buf (n * record_len bytes) with
  // one read; returns how many there were.
  uint32_t read_records(uint32_t first, uint32_t n, uint8_t* buf) const;
  // The memo text of field f in a record buffer ("" for none).
  std::string memo_text(const uint8_t* rec, int f) const;
  // The key of tag t for a record buffer.
  std::string key_of(const Tag& t, const uint8_t* rec) const;
  int tag_field(const Tag& t) const;

  // Changes. Return false when a lock stayed refused; throw Fault on errors.
  // buf's memo references are updated to where the memos were stored.
  // `was`, for a table open exclusively, is the record as the file holds it
  // (as this program read or wrote it last): the file is not read again.
  // On a table open exclusively on a local disk, a change of no key and no
  // memo is queued for the table's writing thread (RecordWriter); whatever
  // reads or writes the records there waits for it first, and settle_writes
  // waits for every queued write and reports one that failed.
  bool write_record(uint32_t recno, uint8_t* buf, const MemoTexts& memos, const uint8_t* was = nullptr);
  // The same, reading the records first..first+n-1 around recno into
  // `around` (n * record_len bytes; as many whole records as the file holds
  // there, the count in *got) with the one read of the old record under
  // its lock: their bytes as they lay just before the write, recno's old
  // bytes among them.
  bool write_record(uint32_t recno, uint8_t* buf, const MemoTexts& memos, uint32_t first, uint32_t n,
                    uint8_t* around, uint32_t* got);
  void settle_writes();
  bool append_record(uint8_t* buf, const MemoTexts& memos, uint32_t* recno);
  bool pack();
  bool reindex();

  // Every tag's entries built from the records (for rebuilds and checks).
  std::vector<TagBuild> build_all() const;
  // Writes the structural index afresh from the records and `defs`, for an
  // index that cannot be read at all (missing, empty, cut short, another
  // table's). The table must be open exclusively without its index.
  void write_new_index(const std::vector<TagDef>& defs);

 private:
  Table() = default;
  void open_files(const std::string& dir, const std::string& base);
  void attach_index(const std::string& dir, const std::string& base);
  void store_memos(uint8_t* buf, const uint8_t* old, const MemoTexts& memos);
  void update_keys(uint32_t recno, const uint8_t* old, const uint8_t* now);
  bool keys_differ(const uint8_t* old, const uint8_t* now) const;
  bool store_change(uint32_t recno, uint8_t* buf, const MemoTexts& memos, const uint8_t* old);
  void require_writable() const;
  bool alone_here() const;
  // Waits for the queued writes that touch [offset, offset + n).
  void settle_for(uint64_t offset, size_t n) const;
  void mend_header_count();
  bool mend_cut_end();
  void fill_entries(std::vector<TagBuild>& builds, const std::vector<int>& fields) const;
  std::vector<TagBuild> empty_builds() const;
  void add_entries(std::vector<TagBuild>& builds, const std::vector<int>& fields, const uint8_t* rec,
                   uint32_t recno) const;
  static void sort_entries(std::vector<TagBuild>& builds);
  void take_share_modes(LockMode mode);
  void release_share_modes();
  bool pack_to_new_file(ScopedLock* new_whole, ScopedLock* new_header, CdxIndex::Image* index);
  void pack_in_place();

  OpenOptions opt_;
  std::string dir_, base_;  // where the files are, and their upper-case name
  std::shared_ptr<File> dbf_, fpt_, cdx_file_;
  std::unique_ptr<CdxIndex> cdx_;
  DbfLayout layout_;
  std::vector<int> tag_fields_;  // per tag: the field it is built on
  LockPlaces locks_;
  std::string mended_;
  bool holds_open_lock_ = false;
  mutable uint32_t known_count_ = 0;  // count() of a table open exclusively
  mutable bool count_known_ = false;
  // The writing thread of a table open exclusively; made at its first
  // queued write. After the files: it goes first.
  std::unique_ptr<RecordWriter> writer_;
};

}  // namespace xtable
