#include "platform/table/table.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/table/d4.h"
#include "platform/table/fpt.h"
#include "platform/table/key.h"
#include "platform/table/lock.h"

namespace xtable {

namespace {

std::string upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void split_name(const std::string& name, std::string* dir, std::string* base) {
  size_t slash = name.rfind('/');
  *dir = slash == std::string::npos ? "" : name.substr(0, slash);
  *base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base->size() > 4 && upper(base->substr(base->size() - 4)) == ".DBF") base->resize(base->size() - 4);
}

std::string join(const std::string& dir, const std::string& file) { return dir.empty() ? file : dir + "/" + file; }

// The builds (without entries) of tags on a table's fields; a definition
// this store cannot keep fails with `code`, naming the index.
std::vector<TagBuild> tag_builds_for(const DbfLayout& layout, const std::vector<TagDef>& tags, const std::string& cdx,
                                     int code) {
  std::vector<TagBuild> builds;
  for (const TagDef& td : tags) {
    TagBuild b;
    b.def = td;
    b.def.name = upper(td.name);
    if (b.def.name.empty() || b.def.name.size() > 10) fail(code, cdx + ": tag name '" + td.name + "' must have 1 to 10 characters");
    for (auto& other : builds)
      if (other.def.name == b.def.name) fail(code, cdx + ": tag " + b.def.name + " appears twice");
    b.def.expression = upper(td.expression);
    int f = layout.field_index(b.def.expression);
    if (f < 0) fail(code, cdx + ": tag " + b.def.name + ": '" + td.expression + "' is not a field of the table");
    if (!td.filter.empty()) fail(code, cdx + ": tag " + b.def.name + ": FOR clauses are not supported");
    if (td.unique) fail(code, cdx + ": tag " + b.def.name + ": unique tags are not supported");
    char type = layout.fields[size_t(f)].type;
    if (type == 'C') {
      b.keylen = layout.fields[size_t(f)].len;
      b.pad = ' ';
    } else if (type == 'N' || type == 'F') {
      b.keylen = 8;
      b.pad = 0;
    } else {
      fail(code, cdx + ": tag " + b.def.name + ": field " + layout.fields[size_t(f)].name + " cannot be indexed");
    }
    if (b.keylen > kMaxKeyLen) fail(code, cdx + ": tag " + b.def.name + ": keys are limited to 240 bytes");
    builds.push_back(std::move(b));
  }
  return builds;
}

// A record's key on field fd.
std::string field_key(const FieldDesc& fd, const uint8_t* rec) {
  const char* p = reinterpret_cast<const char*>(rec + fd.offset);
  if (fd.type == 'C') return std::string(p, size_t(fd.len));
  return numeric_key(parse_numeric(p, fd.len));
}

// The same key written at `out` (the tag's key length).
void field_key_into(const FieldDesc& fd, const uint8_t* rec, uint8_t* out) {
  if (fd.type == 'C') {
    std::memcpy(out, rec + fd.offset, size_t(fd.len));
    return;
  }
  const std::string k = numeric_key(parse_numeric(reinterpret_cast<const char*>(rec + fd.offset), fd.len));
  std::memcpy(out, k.data(), k.size());
}

// Per-file bookkeeping of table opens inside this process, so that two
// opens of one table here follow the same rules as two programs.
struct OpenCount {
  int shared = 0;
  int exclusive = 0;
};
std::map<File*, OpenCount>& open_counts() {
  static std::map<File*, OpenCount> counts;
  return counts;
}

// Holds the index change scope (or, without an index, the header lock) for
// one change.
class ChangeScope {
 public:
  ChangeScope(CdxIndex* cdx, File& dbf, uint64_t header_lock, int attempts) : cdx_(cdx) {
    if (cdx_) {
      ok_ = cdx_->begin_change();
    } else {
      ok_ = header_.take(dbf, header_lock, 1, LockMode::exclusive, attempts);
    }
  }
  ~ChangeScope() {
    // An unfinished change (a throw) leaves the mark for the next user.
    if (cdx_ && ok_ && !done_) cdx_->abort_change();
  }
  bool ok() const { return ok_; }
  void finish() {
    if (cdx_ && ok_) cdx_->end_change();
    done_ = true;
  }

 private:
  CdxIndex* cdx_;
  ScopedLock header_;
  bool ok_ = false;
  bool done_ = false;
};

}  // namespace

Table::~Table() {
  // The queued writes are done before another program may open the table.
  writer_.reset();
  if (holds_open_lock_ && dbf_) {
    auto& oc = open_counts()[dbf_.get()];
    (opt_.exclusive ? oc.exclusive : oc.shared)--;
    if (oc.exclusive <= 0 && oc.shared <= 0) {
      open_counts().erase(dbf_.get());
      release_share_modes();
    }
    unlock_range(*dbf_, kOpenByte, 1);
  }
}

void Table::take_share_modes(LockMode mode) {
  for (File* f : {dbf_.get(), fpt_.get(), cdx_file_.get()}) {
    if (!f || share_lock(*f, mode)) continue;
    fail(e4open, f->name() + (mode == LockMode::exclusive ? ": in use by another program, cannot open it exclusively"
                                                          : ": in exclusive use by another program"));
  }
}

void Table::release_share_modes() {
  for (File* f : {dbf_.get(), fpt_.get(), cdx_file_.get()})
    if (f) share_unlock(*f);
}

void Table::set_lock_attempts(int attempts) {
  opt_.lock_attempts = attempts == 0 ? 1 : attempts;
  if (cdx_) cdx_->set_lock_attempts(opt_.lock_attempts);
}

void Table::require_writable() const {
  if (opt_.read_only) fail(e4write, dbf_->name() + ": the table is open read-only");
  if (!dbf_->writable()) fail(e4write, dbf_->name() + ": the file is read-only");
}

Status Table::open(const std::string& name, const OpenOptions& opt, std::unique_ptr<Table>* out) {
  std::unique_ptr<Table> t(new Table());
  t->opt_ = opt;
  if (t->opt_.lock_attempts == 0) t->opt_.lock_attempts = 1;
  std::string dir, base;
  split_name(name, &dir, &base);
  try {
    t->open_files(dir, base);
  } catch (const Fault& f) {
    return Status::from(f);
  }
  *out = std::move(t);
  return Status::good();
}

void Table::open_files(const std::string& dir, const std::string& base) {
  std::string up = upper(base);
  dir_ = dir;
  base_ = up;
  if (base.empty()) fail(e4open, "no table name given");
  std::string path = find_file_nocase(dir, up + ".DBF");
  if (path.empty()) fail(e4open, join(dir, up + ".DBF") + ": no such table");
  std::string why;
  // A pack by the table's only user puts a new file in the old one's place;
  // a file opened just before that is let go and the new one opened.
  for (int tries = 0;; ++tries) {
    dbf_ = File::open(path, &why);
    if (!dbf_) fail(e4open, path + ": cannot open: " + why);
    if (opt_.exclusive && !dbf_->writable())
      fail(e4open, dbf_->name() + ": cannot be opened exclusively, the file is read-only");

    // Sharing: in this process by count, between programs by the open byte.
    OpenCount& oc = open_counts()[dbf_.get()];
    if (oc.exclusive > 0 || (opt_.exclusive && oc.shared > 0)) {
      if (oc.exclusive <= 0 && oc.shared <= 0) open_counts().erase(dbf_.get());
      fail(e4open, dbf_->name() + ": already open in this program" +
                       std::string(oc.exclusive > 0 ? " for exclusive use" : ""));
    }
    if (oc.exclusive == 0 && oc.shared == 0) {
      bool got = lock_range(*dbf_, kOpenByte, 1, opt_.exclusive ? LockMode::exclusive : LockMode::shared, 1);
      // A pack by the only other user holds the byte exclusively for the
      // moment of its rename: a shared open tries again a few times.
      for (int wait = 0; !got && !opt_.exclusive && wait < 10; ++wait) {
        ::usleep(5000);
        got = lock_range(*dbf_, kOpenByte, 1, LockMode::shared, 1);
      }
      if (!got) {
        open_counts().erase(dbf_.get());
        fail(e4open, dbf_->name() + (opt_.exclusive ? ": in use by another program, cannot open it exclusively"
                                                    : ": in exclusive use by another program"));
      }
      if (!dbf_->still_at_path() && tries < 20) {
        unlock_range(*dbf_, kOpenByte, 1);
        open_counts().erase(dbf_.get());
        dbf_.reset();
        continue;
      }
    } else {
      lock_range(*dbf_, kOpenByte, 1, LockMode::shared, 1);  // counted only
    }
    (opt_.exclusive ? oc.exclusive : oc.shared)++;
    holds_open_lock_ = true;
    break;
  }
  // From here on the destructor lets go of what the open holds.
  const LockMode mode = opt_.exclusive ? LockMode::exclusive : LockMode::shared;
  take_share_modes(mode);

  layout_ = read_dbf_layout(*dbf_);
  locks_.forward = !(layout_.flags & kDbfHasCdx);
  locks_.header_len = layout_.header_len;
  locks_.record_len = layout_.record_len;
  if (layout_.has_memo()) {
    std::string fpath = find_file_nocase(dir, up + ".FPT");
    if (fpath.empty()) fail(e4open, join(dir, up + ".FPT") + ": the memo file of " + dbf_->name() + " is missing");
    fpt_ = File::open(fpath, &why);
    if (!fpt_) fail(e4open, fpath + ": cannot open: " + why);
    take_share_modes(mode);
    read_fpt_header(*fpt_);
  }
  uint32_t counted = read_dbf_count(*dbf_);
  bool was_cut = false;
  if (!opt_.read_only && dbf_->writable()) {
    was_cut = mend_cut_end();
    mend_header_count();
    count_known_ = false;
  }
  if (opt_.open_index && (layout_.flags & kDbfHasCdx)) attach_index(dir, up);
  // The index may hold keys of records that are gone.
  if (was_cut && cdx_ && cdx_file_->writable() && !cdx_->half_changed()) {
    reindex();
  } else if (!mended_.empty() && cdx_ && !cdx_->half_changed()) {
    // Records the header did not count may lack their keys: give them
    // theirs (a key already there is left as it is).
    ChangeScope scope(cdx_.get(), *dbf_, locks_.header(), opt_.lock_attempts);
    if (scope.ok()) {
      std::vector<uint8_t> rec(layout_.record_len);
      for (uint32_t r = counted + 1; r <= count(); ++r) {
        read_record(r, rec.data());
        update_keys(r, nullptr, rec.data());
      }
      scope.finish();
    }
  }
}

// A header count below the records the file holds is raised to them, under
// the header lock, so that every program sees every record.
void Table::mend_header_count() {
  if (read_dbf_count(*dbf_) >= count()) return;
  ScopedLock header;
  if (!header.take(*dbf_, locks_.header(), 1, LockMode::exclusive, 1)) return;  // an append is under way
  uint32_t was = read_dbf_count(*dbf_), now = count();
  if (was >= now) return;
  write_dbf_count(*dbf_, now);
  mended_ = dbf_->name() + ": the header counted " + std::to_string(was) + " records, the file holds " +
            std::to_string(now) + "; the header now counts them all";
}

void Table::attach_index(const std::string& dir, const std::string& up) {
  std::string cpath = find_file_nocase(dir, up + ".CDX");
  if (cpath.empty()) fail(e4open, join(dir, up + ".CDX") + ": the index of " + dbf_->name() + " is missing");
  std::string why;
  cdx_file_ = File::open(cpath, &why);
  if (!cdx_file_) fail(e4open, cpath + ": cannot open: " + why);
  take_share_modes(opt_.exclusive ? LockMode::exclusive : LockMode::shared);
  bool may_write = cdx_file_->writable() && !opt_.read_only;
  cdx_ = CdxIndex::open(cdx_file_, change_mark_path(cdx_file_->path()), may_write);
  cdx_->set_lock_attempts(opt_.lock_attempts);
  cdx_->set_trust_unchanged_file(opt_.read_only);
  cdx_->set_exclusive(opt_.exclusive);
  const std::string& cname = cdx_file_->name();
  for (Tag& t : cdx_->tags()) {
    std::string expr = upper(t.def.expression);
    expr.erase(std::remove_if(expr.begin(), expr.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
               expr.end());
    int f = layout_.field_index(expr);
    if (f < 0)
      fail(e4index, cname + ": tag " + t.def.name + " has the key '" + t.def.expression + "', which is not a field of " +
                        dbf_->name());
    if (!t.def.filter.empty())
      fail(e4index, cname + ": tag " + t.def.name + " has a FOR clause ('" + t.def.filter + "'), which this store cannot keep");
    if (t.def.unique) fail(e4index, cname + ": tag " + t.def.name + " is unique, which this store cannot keep");
    const FieldDesc& fd = layout_.fields[size_t(f)];
    int want = 0;
    if (fd.type == 'C') {
      want = fd.len;
      t.pad = ' ';
    } else if (fd.type == 'N' || fd.type == 'F') {
      want = 8;
      t.pad = 0;
    } else {
      fail(e4index, cname + ": tag " + t.def.name + " is on field " + fd.name + " of type " + std::string(1, fd.type) +
                        ", which this store cannot index");
    }
    if (t.keylen != want)
      fail(e4index, cname + ": tag " + t.def.name + " has key length " + std::to_string(t.keylen) + " but field " + fd.name +
                        " needs " + std::to_string(want));
    tag_fields_.push_back(f);
  }
  if (may_write) {
    cdx_->set_rebuild_source([this] { return build_all(); });
    cdx_->repair_if_half_changed();
  }
}

Status Table::create(const std::string& name, const std::vector<FieldDesc>& fields, const std::vector<TagDef>& tags,
                     const OpenOptions& opt, std::unique_ptr<Table>* out) {
  std::string dir, base;
  split_name(name, &dir, &base);
  std::string up = upper(base);
  try {
    if (base.empty()) fail(e4create, "no table name given");
    DbfLayout layout = make_layout(fields, !tags.empty());
    std::vector<TagBuild> builds = tag_builds_for(layout, tags, up + ".CDX", e4create);
    std::string dbf_path = join(dir, up + ".DBF");
    std::string existing = find_file_nocase(dir, up + ".DBF");
    std::string why;
    std::shared_ptr<File> dbf;
    if (!existing.empty()) {
      if (!opt.replace) fail(e4create, existing + ": already exists");
      dbf = File::open(existing, &why);
      if (!dbf || !dbf->writable()) fail(e4create, existing + ": cannot replace it: " + (dbf ? "read-only" : why));
      dbf_path = existing;
    } else {
      dbf = File::create(dbf_path, &why);
      if (!dbf) fail(e4create, dbf_path + ": cannot create: " + why);
    }
    if (open_counts().count(dbf.get()) || !lock_range(*dbf, kOpenByte, 1, LockMode::exclusive, 1))
      fail(e4create, dbf->name() + ": in use, cannot replace it");
    if (!share_lock(*dbf, LockMode::exclusive)) {
      unlock_range(*dbf, kOpenByte, 1);
      fail(e4create, dbf->name() + ": in use by another program, cannot replace it");
    }
    try {
      std::vector<uint8_t> head = build_dbf_header(layout);
      head.push_back(kEndOfFile);
      dbf->truncate(0);
      dbf->write(0, head.data(), head.size());
      if (layout.has_memo()) {
        std::string p = find_file_nocase(dir, up + ".FPT");
        if (p.empty()) p = join(dir, up + ".FPT");
        auto fpt = File::create(p, &why);
        if (!fpt) fail(e4create, p + ": cannot create: " + why);
        create_fpt(*fpt);
      }
      std::string cp = find_file_nocase(dir, up + ".CDX");
      if (!builds.empty()) {
        if (cp.empty()) cp = join(dir, up + ".CDX");
        auto cdx = File::create(cp, &why);
        if (!cdx) fail(e4create, cp + ": cannot create: " + why);
        CdxIndex::write_image(*cdx, builds, 0);
      }
    } catch (...) {
      share_unlock(*dbf);
      unlock_range(*dbf, kOpenByte, 1);
      throw;
    }
    share_unlock(*dbf);
    unlock_range(*dbf, kOpenByte, 1);
    OpenOptions o = opt;
    o.replace = false;
    return open(dbf_path, o, out);
  } catch (const Fault& f) {
    return Status::from(f);
  }
}

uint32_t Table::count() const {
  if (count_known_) return known_count_;
  const uint32_t n = records_in_file(*dbf_, layout_);
  if (opt_.exclusive && holds_open_lock_) {
    known_count_ = n;
    count_known_ = true;
  }
  return n;
}

void Table::settle_writes() {
  if (writer_) writer_->settle();
}

void Table::settle_for(uint64_t offset, size_t n) const {
  if (writer_ && writer_->overlaps(offset, n)) writer_->settle();
}

uint32_t Table::count_seen() const {
  const uint64_t size = dbf_->size_seen();
  const uint64_t room = size > layout_.header_len ? (size - layout_.header_len) / layout_.record_len : 0;
  return room < 0xFFFFFFFEu ? uint32_t(room) : 0xFFFFFFFEu;
}

void Table::read_record(uint32_t recno, uint8_t* buf) const {
  if (recno >= 1) settle_for(layout_.record_offset(recno), layout_.record_len);
  // A record exists exactly when the file holds all of its bytes.
  if (recno < 1 || dbf_->read_some(layout_.record_offset(recno), buf, layout_.record_len) != layout_.record_len)
    fail(e4read, dbf_->name() + ": record " + std::to_string(recno) + " does not exist");
}

uint32_t Table::read_records(uint32_t first, uint32_t n, uint8_t* buf) const {
  uint32_t total = count();
  if (first < 1 || first > total) return 0;
  n = std::min(n, total - first + 1);
  settle_for(layout_.record_offset(first), size_t(n) * layout_.record_len);
  dbf_->read(layout_.record_offset(first), buf, size_t(n) * layout_.record_len);
  return n;
}

std::string Table::memo_text(const uint8_t* rec, int f) const {
  const FieldDesc& fd = layout_.fields[size_t(f)];
  uint32_t block = 0;
  if (!parse_memo_ref(reinterpret_cast<const char*>(rec + fd.offset), fd.len, &block))
    fail(e4data, dbf_->name() + ": memo field " + fd.name + " holds no block number");
  if (block == 0) return "";
  if (!fpt_) fail(e4data, dbf_->name() + ": memo field " + fd.name + " without a memo file");
  return read_memo(*fpt_, block);
}

int Table::tag_field(const Tag& t) const {
  const auto& tags = cdx_->tags();
  for (size_t i = 0; i < tags.size(); ++i)
    if (&tags[i] == &t) return tag_fields_[i];
  return -1;
}

std::string Table::key_of(const Tag& t, const uint8_t* rec) const {
  return field_key(layout_.fields[size_t(tag_field(t))], rec);
}

std::vector<TagBuild> Table::empty_builds() const {
  std::vector<TagBuild> builds;
  if (!cdx_) return builds;
  for (const Tag& t : cdx_->tags()) {
    TagBuild b;
    b.def = t.def;
    b.keylen = t.keylen;
    b.pad = t.pad;
    builds.push_back(std::move(b));
  }
  return builds;
}

std::vector<TagBuild> Table::build_all() const {
  std::vector<TagBuild> builds = empty_builds();
  fill_entries(builds, tag_fields_);
  return builds;
}

void Table::add_entries(std::vector<TagBuild>& builds, const std::vector<int>& fields, const uint8_t* rec,
                        uint32_t recno) const {
  for (size_t k = 0; k < builds.size(); ++k) field_key_into(layout_.fields[size_t(fields[k])], rec, builds[k].add(recno));
}

// Large builds are sorted side by side, a tag a thread.
void Table::sort_entries(std::vector<TagBuild>& builds) {
  size_t total = 0;
  for (const TagBuild& b : builds) total += b.size();
  if (builds.size() < 2 || total < 200000) {
    for (auto& b : builds) b.sort();
    return;
  }
  std::vector<std::exception_ptr> errors(builds.size());
  auto sort_one = [&](size_t k) {
    try {
      builds[k].sort();
    } catch (...) {
      errors[k] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> sorters;
    for (size_t k = 1; k < builds.size(); ++k) sorters.emplace_back(sort_one, k);
    sort_one(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

void Table::fill_entries(std::vector<TagBuild>& builds, const std::vector<int>& fields) const {
  if (writer_) writer_->settle();
  uint32_t n = count();
  for (auto& b : builds) b.reserve(n);
  const uint32_t chunk = 4096;
  std::vector<uint8_t> buf(size_t(chunk) * layout_.record_len);
  for (uint32_t first = 1; first <= n; first += chunk) {
    uint32_t m = std::min(chunk, n - first + 1);
    dbf_->read(layout_.record_offset(first), buf.data(), size_t(m) * layout_.record_len);
    for (uint32_t i = 0; i < m; ++i) add_entries(builds, fields, buf.data() + size_t(i) * layout_.record_len, first + i);
  }
  sort_entries(builds);
}

void Table::write_new_index(const std::vector<TagDef>& defs) {
  require_writable();
  if (!opt_.exclusive || cdx_) fail(e4parm, dbf_->name() + ": a new index is written only with the table opened exclusively without its index");
  std::string cpath = find_file_nocase(dir_, base_ + ".CDX");
  if (cpath.empty()) cpath = join(dir_, base_ + ".CDX");
  std::vector<TagBuild> builds = tag_builds_for(layout_, defs, base_ + ".CDX", e4index);
  std::vector<int> fields;
  for (const TagBuild& b : builds) fields.push_back(layout_.field_index(b.def.expression));
  fill_entries(builds, fields);
  std::string why;
  auto cdx = File::open_or_create(cpath, &why);
  if (!cdx || !cdx->writable()) fail(e4write, cpath + ": cannot write it: " + (cdx ? "the file is read-only" : why));
  if (!share_lock(*cdx, LockMode::exclusive)) fail(e4open, cdx->name() + ": in use by another program");
  try {
    CdxIndex::write_image(*cdx, builds, 0);
    ChangeMark(change_mark_path(cpath), true).clear();
  } catch (...) {
    share_unlock(*cdx);
    throw;
  }
  share_unlock(*cdx);
}

void Table::store_memos(uint8_t* buf, const uint8_t* old, const MemoTexts& memos) {
  for (auto& [f, text] : memos) {
    if (f < 0 || size_t(f) >= layout_.fields.size() || layout_.fields[size_t(f)].type != 'M') continue;
    const FieldDesc& fd = layout_.fields[size_t(f)];
    if (!fpt_) fail(e4data, dbf_->name() + ": memo field " + fd.name + " without a memo file");
    uint32_t old_block = 0;
    if (old && !parse_memo_ref(reinterpret_cast<const char*>(old + fd.offset), fd.len, &old_block)) old_block = 0;
    uint32_t block = write_memo(*fpt_, old_block, text);
    format_memo_ref(block, reinterpret_cast<char*>(buf + fd.offset), fd.len);
  }
}

// A tag found damaged on the way (a fault in its pages, or the old key
// missing) is rebuilt from the records, which are written already, below
// its own header; the other tags are left as they are.
void Table::update_keys(uint32_t recno, const uint8_t* old, const uint8_t* now) {
  if (!cdx_) return;
  for (Tag& t : cdx_->tags()) {
    std::string nk = key_of(t, now);
    try {
      if (old) {
        std::string ok = key_of(t, old);
        if (ok == nk) continue;
        if (!cdx_->remove(t, ok, recno)) {
          cdx_->repair(t, "record " + std::to_string(recno) + "'s key was missing");
          continue;
        }
      }
      cdx_->insert(t, nk, recno);
    } catch (const Fault& f) {
      if (f.code != e4index) throw;
      cdx_->repair(t, f.message);
    }
  }
}

// True when some tag's key differs between the two versions of a record.
bool Table::keys_differ(const uint8_t* old, const uint8_t* now) const {
  if (!cdx_) return false;
  for (size_t i = 0; i < tag_fields_.size(); ++i) {
    const FieldDesc& fd = layout_.fields[size_t(tag_fields_[i])];
    if (std::memcmp(old + fd.offset, now + fd.offset, size_t(fd.len)) != 0 &&
        field_key(fd, old) != field_key(fd, now))
      return true;
  }
  return false;
}

// A change that touches no key and no memo is the record's alone: its lock
// covers it, and the index (its lock, its mark, its counters) stays as it
// is, so other programs' cached pages stay good. Otherwise the index change
// scope is taken as well. A table open exclusively is this program's alone
// for as long as it is open: its records need no lock of their own.
bool Table::write_record(uint32_t recno, uint8_t* buf, const MemoTexts& memos, const uint8_t* was) {
  require_writable();
  if (recno < 1) fail(e4write, dbf_->name() + ": record " + std::to_string(recno) + " does not exist");
  ScopedLock rec;
  if (!opt_.exclusive && !rec.take(*dbf_, locks_.record(recno), 1, LockMode::exclusive, opt_.lock_attempts))
    return false;
  std::vector<uint8_t> read_now;
  const uint8_t* old = opt_.exclusive ? was : nullptr;
  if (old == nullptr) {
    settle_for(layout_.record_offset(recno), layout_.record_len);
    read_now.resize(layout_.record_len);
    if (dbf_->read_some(layout_.record_offset(recno), read_now.data(), read_now.size()) != read_now.size())
      fail(e4write, dbf_->name() + ": record " + std::to_string(recno) + " does not exist");
    old = read_now.data();
  }
  return store_change(recno, buf, memos, old);
}

bool Table::write_record(uint32_t recno, uint8_t* buf, const MemoTexts& memos, uint32_t first, uint32_t n,
                         uint8_t* around, uint32_t* got) {
  require_writable();
  *got = 0;
  if (recno < 1) fail(e4write, dbf_->name() + ": record " + std::to_string(recno) + " does not exist");
  if (first < 1 || recno < first || recno - first >= n)
    fail(e4parm, dbf_->name() + ": record " + std::to_string(recno) + " lies outside the records read with it");
  ScopedLock rec;
  if (!opt_.exclusive && !rec.take(*dbf_, locks_.record(recno), 1, LockMode::exclusive, opt_.lock_attempts))
    return false;
  const size_t len = layout_.record_len;
  settle_for(layout_.record_offset(first), size_t(n) * len);
  *got = uint32_t(dbf_->read_some(layout_.record_offset(first), around, size_t(n) * len) / len);
  if (recno - first >= *got)
    fail(e4write, dbf_->name() + ": record " + std::to_string(recno) + " does not exist");
  const std::vector<uint8_t> old(around + size_t(recno - first) * len, around + size_t(recno - first + 1) * len);
  return store_change(recno, buf, memos, old.data());
}

// The change of record recno from `old` to buf, its lock held (or the table
// open exclusively).
bool Table::store_change(uint32_t recno, uint8_t* buf, const MemoTexts& memos, const uint8_t* old) {
  if (memos.empty() && !keys_differ(old, buf)) {
    if (opt_.exclusive && !dbf_->network_fs()) {
      if (!writer_) writer_ = std::make_unique<RecordWriter>(*dbf_);
      writer_->write(layout_.record_offset(recno), buf, layout_.record_len);
    } else {
      dbf_->write(layout_.record_offset(recno), buf, layout_.record_len);
    }
    return true;
  }
  // What this program wrote before is in the file before this change.
  settle_writes();
  ChangeScope scope(cdx_.get(), *dbf_, locks_.header(), opt_.lock_attempts);
  if (!scope.ok()) return false;
  store_memos(buf, old, memos);
  dbf_->write(layout_.record_offset(recno), buf, layout_.record_len);
  update_keys(recno, old, buf);
  scope.finish();
  return true;
}

bool Table::append_record(uint8_t* buf, const MemoTexts& memos, uint32_t* recno) {
  require_writable();
  settle_writes();
  // The header lock, then the new record's: a program holding the whole
  // file holds that record too, and is waited for without the header lock,
  // which it may want for an append of its own.
  ScopedLock header, rec;
  uint32_t n = 0;
  count_known_ = false;  // asked of the file again after the append, however it ends
  struct Forget {
    bool& known;
    ~Forget() { known = false; }
  } forget{count_known_};
  for (;;) {
    if (!header.take(*dbf_, locks_.header(), 1, LockMode::exclusive, opt_.lock_attempts)) return false;
    n = count();
    if (n == 0xFFFFFFFEu || (locks_.forward && locks_.record(n + 1) >= kLockTop))
      fail(e4write, dbf_->name() + ": the table is full");
    if (rec.take(*dbf_, locks_.record(n + 1), 1, LockMode::exclusive, 1)) break;
    header.release();
    ScopedLock wait;
    if (!wait.take(*dbf_, locks_.record(n + 1), 1, LockMode::exclusive, opt_.lock_attempts)) return false;
  }
  ChangeScope scope(cdx_.get(), *dbf_, locks_.header(), opt_.lock_attempts);
  if (!scope.ok()) return false;
  store_memos(buf, nullptr, memos);
  std::vector<uint8_t> out(buf, buf + layout_.record_len);
  out.push_back(kEndOfFile);
  dbf_->write(layout_.record_offset(n + 1), out.data(), out.size());
  write_dbf_count(*dbf_, n + 1);
  update_keys(n + 1, nullptr, buf);
  scope.finish();
  *recno = n + 1;
  return true;
}

bool Table::pack() {
  require_writable();
  // The pack reads the records as written, and may put a new file in the
  // old one's place.
  settle_writes();
  writer_.reset();
  count_known_ = false;
  struct Forget {
    bool& known;
    ~Forget() { known = false; }
  } forget{count_known_};
  std::shared_ptr<File> old_dbf = dbf_;  // outlives the locks taken on it
  ScopedLock whole, header;
  if (!whole.take(*dbf_, locks_.whole_off(), locks_.whole_len(), LockMode::exclusive, opt_.lock_attempts)) return false;
  if (!header.take(*dbf_, locks_.header(), 1, LockMode::exclusive, opt_.lock_attempts)) return false;
  ChangeScope scope(cdx_.get(), *dbf_, locks_.header(), opt_.lock_attempts);
  if (!scope.ok()) return false;
  ScopedLock new_whole, new_header;
  CdxIndex::Image index;
  bool fresh = alone_here() && pack_to_new_file(&new_whole, &new_header, &index);
  if (!fresh) pack_in_place();
  count_known_ = false;
  if (cdx_ && !fresh) cdx_->rebuild();
  scope.finish();
  return true;
}

// True when no other open in this program shares the table's file.
bool Table::alone_here() const {
  auto it = open_counts().find(dbf_.get());
  return it != open_counts().end() && it->second.shared + it->second.exclusive == 1;
}

// The file system's page: the first one holds the header.
constexpr uint64_t kFirstPage = 4096;

// Writes the live records to a new file beside the table and renames it over
// the table, so that a program killed at any moment leaves either the whole
// old table or the whole packed one: no record lost, none twice. The index
// change mark stays set until the index is rebuilt from the new file.
// Replacing the file is sound only while no other program has the old one
// open: a shared open is made exclusive for the moment of the rename (it
// cannot wait: the locks held keep others from writing, not from opening).
// The index's entries for the packed records are gathered on the way, and
// sorted and composed into the new index (*index) while the new file goes
// to the disk. Returns false, with nothing changed, when another program has
// it open or no file can be made beside the table.
bool Table::pack_to_new_file(ScopedLock* new_whole, ScopedLock* new_header, CdxIndex::Image* index) {
  std::string why;
  std::string temp = dbf_->path() + ".pack";
  ::unlink(temp.c_str());  // what a killed pack left is never used
  auto out = File::create_new(temp, &why);
  if (!out) return false;  // a directory we may not write: pack in place
  // The new file takes the old one's owner, group and mode; where this
  // program may not give them, the pack happens in place.
  struct stat st, now;
  if (::fstat(dbf_->fd(), &st) != 0 || (::fchown(out->fd(), st.st_uid, st.st_gid) != 0 && ::geteuid() == 0) ||
      ::fchmod(out->fd(), st.st_mode & 07777) != 0 || ::fstat(out->fd(), &now) != 0 || now.st_uid != st.st_uid ||
      now.st_gid != st.st_gid) {
    ::unlink(temp.c_str());
    return false;
  }
  const LockMode mode = opt_.exclusive ? LockMode::exclusive : LockMode::shared;
  bool made_exclusive = false;
  try {
    std::vector<TagBuild> builds = empty_builds();
    std::vector<uint8_t> head(layout_.header_len);
    dbf_->read(0, head.data(), head.size());
    uint32_t n = count();
    for (auto& b : builds) b.reserve(n);
    const uint32_t chunk = 4096;
    const size_t len = layout_.record_len;
    std::vector<uint8_t> in(size_t(chunk) * len), kept_recs;
    kept_recs.reserve(in.size());
    uint32_t kept = 0;
    uint64_t at = layout_.header_len;
    for (uint32_t first = 1; first <= n; first += chunk) {
      uint32_t m = std::min(chunk, n - first + 1);
      dbf_->read(layout_.record_offset(first), in.data(), size_t(m) * len);
      kept_recs.clear();
      for (uint32_t i = 0; i < m; ++i) {
        const uint8_t* rec = in.data() + size_t(i) * len;
        if (rec[0] == '*') continue;
        kept_recs.insert(kept_recs.end(), rec, rec + len);
        ++kept;
        add_entries(builds, tag_fields_, rec, kept);
      }
      out->write(at, kept_recs.data(), kept_recs.size());
      // The disk starts on what is written while the rest is read, so the
      // sync at the end has little left to wait for. The first page is left
      // alone: the header is written into it last.
      const uint64_t from = std::max<uint64_t>(at, kFirstPage), to = at + kept_recs.size();
      if (to > from) ::sync_file_range(out->fd(), off_t(from), off_t(to - from), SYNC_FILE_RANGE_WRITE);
      at = to;
    }
    uint8_t eof = kEndOfFile;
    out->write(at, &eof, 1);
    out->write(0, head.data(), head.size());
    write_dbf_count(*out, kept);
    ::sync_file_range(out->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    // The table is replaced only once the new file is on the disk, so a
    // power loss cannot leave an empty table; the index is made meanwhile.
    int sync_error = 0;
    {
      std::jthread sync([&] {
        if (!out->sync()) sync_error = errno;
      });
      sort_entries(builds);
      if (cdx_) *index = cdx_->compose_rebuild(builds);
    }
    if (sync_error != 0) fail(e4write, out->name() + ": cannot be written to the disk: " + std::strerror(sync_error));
    // The new file is the table's before anyone can find it.
    lock_range(*out, kOpenByte, 1, mode, 1);
    share_lock(*out, mode);
    new_whole->take(*out, locks_.whole_off(), locks_.whole_len(), LockMode::exclusive, 1);
    new_header->take(*out, locks_.header(), 1, LockMode::exclusive, 1);
    if (!opt_.exclusive) {
      made_exclusive = convert_range(*dbf_, kOpenByte, 1, LockMode::exclusive);
      if (made_exclusive && !share_lock(*dbf_, LockMode::exclusive)) {
        convert_range(*dbf_, kOpenByte, 1, LockMode::shared);
        made_exclusive = false;
      }
      if (!made_exclusive) {  // another program has the table open
        new_header->release();
        new_whole->release();
        share_unlock(*out);
        unlock_range(*out, kOpenByte, 1);
        ::unlink(temp.c_str());
        return false;
      }
    }
    // No other program can open the table now: the index is written anew
    // before the new file takes the old one's place. Killed in between,
    // the change mark has the next user rebuild it from the old table.
    if (cdx_) cdx_->rebuild(*index);
    out->rename_to(dbf_->path());
  } catch (...) {
    new_header->release();
    new_whole->release();
    share_unlock(*out);
    unlock_range(*out, kOpenByte, 1);
    ::unlink(temp.c_str());
    if (made_exclusive) {
      share_lock(*dbf_, LockMode::shared);
      convert_range(*dbf_, kOpenByte, 1, LockMode::shared);
    }
    throw;
  }
  OpenCount oc = open_counts()[dbf_.get()];
  open_counts().erase(dbf_.get());
  open_counts()[out.get()] = oc;
  share_unlock(*dbf_);
  unlock_range(*dbf_, kOpenByte, 1);
  dbf_ = out;  // the old file closes with the last lock on it
  return true;
}

// Moves the live records down in place: for a table other programs have
// open. A program killed half way may leave a live record twice.
void Table::pack_in_place() {
  uint32_t n = count();
  uint32_t kept = 0;
  std::vector<uint8_t> rec(layout_.record_len);
  for (uint32_t r = 1; r <= n; ++r) {
    dbf_->read(layout_.record_offset(r), rec.data(), rec.size());
    if (rec[0] == '*') continue;
    ++kept;
    if (kept != r) dbf_->write(layout_.record_offset(kept), rec.data(), rec.size());
  }
  // The file is cut before the count is written: a program killed between
  // the two leaves no record twice behind the count.
  uint8_t eof = kEndOfFile;
  dbf_->write(layout_.record_offset(kept + 1), &eof, 1);
  dbf_->truncate(layout_.record_offset(kept + 1) + 1);
  write_dbf_count(*dbf_, kept);
}

bool Table::reindex() {
  require_writable();
  settle_writes();
  if (!cdx_) return true;
  ChangeScope scope(cdx_.get(), *dbf_, locks_.header(), opt_.lock_attempts);
  if (!scope.ok()) return false;
  cdx_->rebuild();
  scope.finish();
  return true;
}

}  // namespace xtable
