// The binding: the d4/f4 operations over the table engine. A DATA4 holds
// the current record; a changed record is written (keys and memos with it)
// before the table moves and at flush and close.
#include "platform/table/d4.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/table/binding.h"
#include "platform/table/fpt.h"
#include "platform/table/key.h"
#include "platform/table/lock.h"

using xtable::Cursor;
using xtable::Fault;
using xtable::Tag;

namespace {

int fail_op(DATA4* d, int code, const std::string& message) { return d4_error(d ? d->code : nullptr, code, message); }
int fault(DATA4* d, const Fault& f) { return fail_op(d, f.code, f.message); }
// Returns r4locked whatever the error handler answers, so callers can tell a refused lock, after
// which the change is kept, from a fault.
int refused(DATA4* d, const std::string& what) {
  fail_op(d, r4locked, d->table->dbf_name() + ": " + what + " stayed locked by another program");
  return r4locked;
}

// The current record as it stands, in rec or in the walk's block.
inline const uint8_t* record(const DATA4* d) { return d->rec_at ? d->rec_at : d->rec.data(); }

// Copies a current record left in the walk's block into rec, before
// anything but a field's read.
inline void own_record(DATA4* d) {
  if (!d->rec_at) return;
  std::memcpy(d->rec.data(), d->rec_at, d->rec.size());
  d->rec_at = nullptr;
}

// Runs an operation, turning engine faults into error codes.
template <class Op>
int guarded(DATA4* d, Op op) {
  if (!d) return e4parm;
  own_record(d);
  d->table->set_lock_attempts(d->code->lock_attempts);
  try {
    return op();
  } catch (const Fault& f) {
    return fault(d, f);
  } catch (const std::bad_alloc&) {
    return fail_op(d, e4memory, d->table->dbf_name() + ": out of memory");
  }
}

const xtable::FieldDesc& desc(const FIELD4* f) { return f->data->table->layout().fields[size_t(f->index)]; }
// A field's bytes to change, and to read.
uint8_t* bytes(FIELD4* f) {
  own_record(f->data);
  return f->data->rec.data() + f->offset;
}
const char* field_text(const FIELD4* f) { return reinterpret_cast<const char*>(record(f->data) + f->offset); }

bool is_descending(const TAG4* t) { return t->tag->def.descending; }

// These four turn tag order into index order, where entries always stand ascending. With keys A, B
// and C a descending tag starts at C and its next is the index's prev. A tag must be selected.
void tag_first(DATA4* d, Cursor* c) {
  Tag& t = *d->selected->tag;
  if (is_descending(d->selected)) d->table->index()->last(t, c); else d->table->index()->first(t, c);
}
void tag_last(DATA4* d, Cursor* c) {
  Tag& t = *d->selected->tag;
  if (is_descending(d->selected)) d->table->index()->first(t, c); else d->table->index()->last(t, c);
}
void tag_next(DATA4* d, Cursor* c) {
  Tag& t = *d->selected->tag;
  if (is_descending(d->selected)) d->table->index()->prev(t, c); else d->table->index()->next(t, c);
}
void tag_prev(DATA4* d, Cursor* c) {
  Tag& t = *d->selected->tag;
  if (is_descending(d->selected)) d->table->index()->next(t, c); else d->table->index()->prev(t, c);
}

void blank_record(DATA4* d) {
  d->rec_at = nullptr;
  std::fill(d->rec.begin(), d->rec.end(), uint8_t(' '));
}

// The walk that read ahead is over, or the file may change where it reads.
void end_blocks_ahead(DATA4* d) { d->blocks_ahead.reset(); }

// The table has come to the record whose change it holds (d4hold): the
// current record is that change again, to be written as any other.
void take_held(DATA4* d) {
  if (d->held.recno == 0 || d->held.recno != d->recno) return;
  d->rec_at = nullptr;
  d->rec.swap(d->held.bytes);
  d->memos.swap(d->held.memos);
  d->changed = true;
  d->held = {};
}

// Positions after the last record: blank buffer, recno = count + 1.
void to_eof(DATA4* d) {
  end_blocks_ahead(d);
  d->recno = d->table->count() + 1;
  d->eof = true;
  d->bof = false;
  d->changed = false;
  d->memos.clear();
  d->cursor.valid = false;
  d->cursor_synced = false;
  blank_record(d);
}

// Reads record recno into the current record. With give_up, a record lock
// (read_lock) that stays refused reads nothing and answers false; otherwise
// the record is read all the same.
bool load(DATA4* d, uint32_t recno, bool give_up = false) {
  end_blocks_ahead(d);
  xtable::ScopedLock lock;
  if (d->code->read_lock && !d->table->read_only()) {
    // Reading under the record lock sees no half-written record.
    if (!lock.take(d->table->dbf_file(), d->table->lock_places().record(recno), 1, xtable::LockMode::exclusive,
                   d->code->lock_attempts) &&
        give_up)
      return false;
  }
  d->read_ahead.clear();
  d->rec_at = nullptr;
  d->table->read_record(recno, d->rec.data());
  d->loaded = d->rec;
  d->loaded_ahead = false;
  d->recno = recno;
  d->eof = d->bof = false;
  d->changed = false;
  d->memos.clear();
  d->ahead_count = 0;
  take_held(d);
  return true;
}

// The next record of a forward walk in record order on a table no other
// program writes (read-only, or open exclusively), from the block read
// ahead (a new block when the walk has left it). The walk's own changes
// lie behind it. Returns false at the end of the table.
bool load_next_ahead(DATA4* d) {
  constexpr size_t kBlockBytes = 128 * 1024;
  d->read_ahead.clear();
  uint32_t to = d->recno + 1;
  size_t len = d->rec.size();
  if (d->ahead_count == 0 || to < d->ahead_first || to >= d->ahead_first + d->ahead_count) {
    uint32_t n = uint32_t(std::max<size_t>(1, kBlockBytes / std::max<size_t>(1, len)));
    const xtable::DbfLayout& layout = d->table->layout();
    d->ahead_first = to;
    if (d->blocks_ahead && d->blocks_ahead->take(layout.record_offset(to), &d->ahead)) {
      d->ahead_count = uint32_t(d->ahead.size() / len);
    } else {
      end_blocks_ahead(d);
      d->ahead.resize(size_t(n) * len);
      d->ahead_count = d->table->read_records(to, n, d->ahead.data());
      if (d->ahead_count == 0) return false;
      // A long walk over a table that is this program's alone has the
      // blocks after this one read meanwhile (ReadAhead).
      const uint32_t count = d->table->count(), next = to + d->ahead_count;
      if (d->table->exclusive() && !d->table->dbf_file().network_fs() && next <= count &&
          count - next + 1 >= 4 * n) {
        d->table->settle_writes();  // the thread reads the file as it is
        d->blocks_ahead = std::make_unique<xtable::ReadAhead>(d->table->dbf_file(), layout.record_offset(next),
                                                            layout.record_offset(count + 1), size_t(n) * len);
      }
    }
  }
  std::memcpy(d->rec.data(), d->ahead.data() + size_t(to - d->ahead_first) * len, len);
  d->loaded_ahead = true;  // the block holds the record as read
  d->recno = to;
  d->eof = d->bof = false;
  d->changed = false;
  if (!d->memos.empty()) d->memos.clear();
  take_held(d);
  return true;
}

// The step of a block walk that stays inside its block, with the record
// left unchanged: the record is read where it is in the block (rec_at);
// nothing here can fail.
inline bool next_in_block(DATA4* d) {
  if (d->changed || d->appending || d->eof || !d->loaded_ahead || d->selected || !d->memos.empty() ||
      d->held.recno != 0)
    return false;
  const uint32_t to = d->recno + 1;
  if (d->recno < d->ahead_first || to >= d->ahead_first + d->ahead_count) return false;
  d->rec_at = d->ahead.data() + size_t(to - d->ahead_first) * d->rec.size();
  d->recno = to;
  d->bof = false;
  return true;
}

// The current record as it was read or last written; nullptr when unknown.
const uint8_t* as_read(const DATA4* d) {
  const size_t len = d->rec.size();
  if (d->loaded_ahead) {
    if (d->recno < d->ahead_first || d->recno >= d->ahead_first + d->ahead_count) return nullptr;
    return d->ahead.data() + size_t(d->recno - d->ahead_first) * len;
  }
  return d->loaded.size() == len ? d->loaded.data() : nullptr;
}

// True when the current record holds the bytes it was read with.
bool same_as_read(const DATA4* d) {
  const uint8_t* was = as_read(d);
  return was != nullptr && std::memcmp(d->rec.data(), was, d->rec.size()) == 0;
}

// Records read with the old bytes of a record being written (d4read_ahead).
struct ReadAround {
  uint32_t first = 0, n = 0;
  uint8_t* buf = nullptr;
  uint32_t got = 0;  // whole records read; 0 when nothing was written
};

// Writes the current record when it changed. Returns 0, r4locked (nothing
// written, the change kept) or an error (the change dropped, reported).
int flush_record(DATA4* d, ReadAround* around = nullptr) {
  if (!d->changed || d->appending || d->eof || d->recno == 0) return 0;
  if (d->memos.empty() && same_as_read(d)) {
    d->changed = false;
    return 0;
  }
  // The blocks read ahead lie after the walk's own.
  if (d->blocks_ahead && !(d->loaded_ahead && d->recno >= d->ahead_first && d->recno < d->ahead_first + d->ahead_count))
    end_blocks_ahead(d);
  try {
    // On a table open exclusively the record read is the file's: it is
    // not read again to see which keys change.
    const bool written =
        around ? d->table->write_record(d->recno, d->rec.data(), d->memos, around->first, around->n, around->buf,
                                        &around->got)
               : d->table->write_record(d->recno, d->rec.data(), d->memos, as_read(d));
    if (!written) {
      if (around) around->got = 0;
      return refused(d, "record " + std::to_string(d->recno));
    }
  } catch (const Fault& f) {
    if (around) around->got = 0;
    d->changed = false;
    d->memos.clear();
    return fault(d, f);
  }
  d->changed = false;
  d->memos.clear();
  d->cursor_synced = false;
  d->loaded = d->rec;
  d->loaded_ahead = false;
  d->read_ahead.erase(d->recno);
  // What this program wrote is whole.
  auto taken = d->taken_whole.find(d->recno);
  if (taken != d->taken_whole.end()) taken->second = d->rec;
  // A change held of this record is in what was written.
  if (d->held.recno == d->recno) d->held = {};
  return 0;
}

// Writes the change held aside (d4hold), wherever the table stands. 0,
// r4locked (nothing written, the change still held) or an error (the
// change dropped, reported), as flush_record.
int flush_held(DATA4* d) {
  DATA4::HeldChange& h = d->held;
  if (h.recno == 0) return 0;
  if (h.recno == d->recno && !d->eof && !d->appending) {
    // Still on the record: the current buffer holds the change.
    d->changed = true;
    d->memos.merge(h.memos);  // texts assigned since the hold stand
    h = {};
    return flush_record(d);
  }
  try {
    if (!d->table->write_record(h.recno, h.bytes.data(), h.memos))
      return refused(d, "record " + std::to_string(h.recno));
  } catch (const Fault& f) {
    h = {};
    return fault(d, f);
  }
  d->read_ahead.erase(h.recno);
  auto taken = d->taken_whole.find(h.recno);
  if (taken != d->taken_whole.end()) taken->second = h.bytes;
  h = {};
  return 0;
}

// Before any move: an unfinished append is given up, a change is written.
int before_move(DATA4* d) {
  if (d->appending) {
    d->appending = false;
    d->changed = false;
    d->memos.clear();
    return 0;
  }
  int rc = flush_record(d);
  // Only a refused lock stops the move. After any other error the change is already dropped and
  // reported, and holding the program on this record would gain nothing.
  return rc == r4locked ? rc : 0;
}

// Finds the current record's entry in the selected tag.
void sync_cursor(DATA4* d) {
  if (d->cursor_synced && d->cursor.valid) return;
  Tag& t = *d->selected->tag;
  // Searches by key and record number together, so that among equal keys the cursor lands on this
  // very record.
  d->table->index()->lower_bound(t, d->table->key_of(t, d->rec.data()), d->recno, &d->cursor);
  if (d->cursor.valid && d->cursor.recno != d->recno && is_descending(d->selected)) {
    // Not there (another program changed the key): the next in tag order
    // of a descending tag lies before.
    tag_next(d, &d->cursor);
    if (!d->cursor.valid) tag_first(d, &d->cursor);
  }
  d->cursor_synced = true;
}

int seek_key(DATA4* d, const std::string& target, bool prefix) {
  Tag& t = *d->selected->tag;
  auto* idx = d->table->index();
  Cursor& c = d->cursor;
  if (!is_descending(d->selected)) {
    // Record numbers start at 1, so 0 sorts before every entry with this key and the search lands
    // on the first of several equal keys.
    idx->lower_bound(t, target, 0, &c);
  } else {
    // The first in descending order that matches: the last entry at or
    // below the highest key that still begins with the target.
    std::string hi = target;
    // With a key length of 5, "AB" becomes "AB" and three 0xFF bytes. Together with the highest
    // record number this sorts after the entries that begin with "AB", so one step back gives the
    // last of them.
    hi.resize(size_t(t.keylen), '\xFF');
    idx->lower_bound(t, hi, 0xFFFFFFFFu, &c);
    if (!c.valid) {
      // No entry lies at or after hi, so the last one is the nearest below it.
      idx->last(t, &c);
    } else if (!(c.key == hi && c.recno == 0xFFFFFFFFu)) {
      idx->prev(t, &c);
    }
  }
  if (!c.valid) {
    to_eof(d);
    return r4eof;
  }
  // The record is loaded whether it matches or not: r4after leaves the program on the entry that
  // follows the missing key in tag order.
  load(d, c.recno);
  d->cursor_synced = true;
  // With prefix, "SMI" finds "SMITH"; without it the whole key must be equal, as numeric keys
  // need.
  bool match = prefix ? c.key.compare(0, target.size(), target) == 0 : c.key == target;
  return match ? r4found : r4after;
}

// Every code block's engine lives here until d4init_undo, so that a program
// that ends without undoing its code block leaves nothing behind.
std::vector<std::unique_ptr<CODE4_ENGINE>>& engines() {
  // Holding pointers keeps each engine at its address when the vector grows, as code blocks keep
  // the bare pointer.
  static std::vector<std::unique_ptr<CODE4_ENGINE>> all;
  return all;
}

// At the program's end (exit, however it is reached) every queued write of
// a table still open is made: a program that ends without closing its
// tables loses none of its changes. Registered after the registry exists,
// so it runs before the registry goes.
void settle_all_at_exit() {
  for (const auto& engine : engines())
    for (DATA4* d : engine->open) try {
        d->table->settle_writes();
      } catch (...) {
      }
}

CODE4_ENGINE* new_engine() {
  static const bool settles_at_exit = [] {
    engines();
    return std::atexit(settle_all_at_exit) == 0;
  }();
  (void)settles_at_exit;
  engines().push_back(std::make_unique<CODE4_ENGINE>());
  return engines().back().get();
}

}  // namespace

// --- code block ---------------------------------------------------------------

int d4init(CODE4* code) {
  if (!code) return e4parm;
  // A second d4init closes the tables of the first. engine is read before anything is set, so on
  // entry it must be null or a live engine.
  if (code->engine) d4init_undo(code);
  code->access_mode = OPEN4DENY_NONE;
  code->read_lock = 0;
  code->lock_attempts = WAIT4EVER;
  code->read_only = 0;
  code->error_code = 0;
  code->auto_open = 1;
  code->safety = 1;
  code->engine = new_engine();
  return 0;
}

int d4init_undo(CODE4* code) {
  if (!code || !code->engine) return 0;
  // The tables go first, because d4close takes each one out of the engine's open list.
  int rc = d4close_all(code);
  auto& all = engines();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& e) { return e.get() == code->engine; }), all.end());
  code->engine = nullptr;
  return rc;
}

// --- open, create, close ----------------------------------------------------------

static DATA4* attach(CODE4* code, const std::string& name, std::unique_ptr<xtable::Table> table) {
  auto d = std::make_unique<DATA4>();
  d->code = code;
  size_t slash = name.rfind('/');
  d->alias = slash == std::string::npos ? name : name.substr(slash + 1);
  d->table = std::move(table);
  d->rec.assign(d->table->layout().record_len, uint8_t(' '));
  for (size_t i = 0; i < d->table->layout().fields.size(); ++i) {
    auto f = std::make_unique<FIELD4>();
    f->data = d.get();
    f->index = int(i);
    const xtable::FieldDesc& fd = d->table->layout().fields[i];
    f->offset = fd.offset;
    f->len = fd.len;
    f->type = fd.type;
    if (fd.len >= 1 && fd.len <= 8 && fd.offset + fd.len >= 8) f->mask = ~uint64_t(0) << (8 * (8 - fd.len));
    d->fields.push_back(std::move(f));
  }
  if (auto* idx = d->table->index()) {
    for (Tag& t : idx->tags()) {
      auto tg = std::make_unique<TAG4>();
      tg->data = d.get();
      tg->tag = &t;
      d->tags.push_back(std::move(tg));
    }
  }
  DATA4* raw = d.release();
  code->engine->open.push_back(raw);
  if (d4top(raw) < 0) {
    d4close(raw);
    return nullptr;
  }
  return raw;
}

static xtable::OpenOptions options_of(CODE4* code) {
  xtable::OpenOptions o;
  // Only OPEN4DENY_RW opens the table exclusively; any other access mode shares it.
  o.exclusive = code->access_mode == OPEN4DENY_RW;
  o.read_only = code->read_only != 0;
  o.lock_attempts = code->lock_attempts;
  o.open_index = code->auto_open != 0;
  o.replace = code->safety == 0;
  return o;
}

DATA4* d4open(CODE4* code, const char* name) {
  if (!code) return nullptr;
  // A code block without an engine gets one here, but its settings are taken as the caller left
  // them; only d4init sets the defaults.
  if (!code->engine) code->engine = new_engine();
  if (!name || !*name) {
    d4_error(code, e4parm, "d4open: no table name given");
    return nullptr;
  }
  std::unique_ptr<xtable::Table> table;
  xtable::Status st = xtable::Table::open(name, options_of(code), &table);
  if (!st.ok()) {
    d4_error(code, st.code, st.message);
    return nullptr;
  }
  return attach(code, name, std::move(table));
}

DATA4* d4create(CODE4* code, const char* name, const FIELD4INFO* fields, const TAG4INFO* tags) {
  if (!code) return nullptr;
  if (!code->engine) code->engine = new_engine();
  if (!name || !*name || !fields) {
    d4_error(code, e4parm, "d4create: no table name or fields given");
    return nullptr;
  }
  std::vector<xtable::FieldDesc> fs;
  // The array ends at the first entry whose name is null. The tags below end the same way, and
  // there the array itself may be null too.
  for (const FIELD4INFO* f = fields; f->name; ++f) {
    xtable::FieldDesc fd;
    fd.name = f->name;
    fd.type = f->type;
    fd.len = f->len;
    fd.dec = f->dec;
    fs.push_back(fd);
  }
  std::vector<xtable::TagDef> ts;
  for (const TAG4INFO* t = tags; t && t->name; ++t) {
    xtable::TagDef td;
    td.name = t->name;
    td.expression = t->expression ? t->expression : "";
    td.filter = t->filter ? t->filter : "";
    td.unique = t->unique != 0;
    td.descending = t->descending != 0;
    ts.push_back(td);
  }
  std::unique_ptr<xtable::Table> table;
  xtable::Status st = xtable::Table::create(name, fs, ts, options_of(code), &table);
  if (!st.ok()) {
    d4_error(code, st.code, st.message);
    return nullptr;
  }
  return attach(code, name, std::move(table));
}

int d4close(DATA4* d) {
  if (!d) return e4parm;
  int rc = guarded(d, [&] {
    const int moved = before_move(d);
    const int held = flush_held(d);
    d->table->settle_writes();
    return moved != 0 ? moved : held;
  });
  auto& open = d->code->engine->open;
  open.erase(std::remove(open.begin(), open.end(), d), open.end());
  delete d;
  return rc;
}

int d4close_all(CODE4* code) {
  if (!code || !code->engine) return 0;
  int rc = 0;
  // d4close removes the table from this list, so the loop takes the last one until none is left
  // instead of iterating. The first nonzero result is the one returned.
  while (!code->engine->open.empty()) {
    int r = d4close(code->engine->open.back());
    if (r != 0 && rc == 0) rc = r;
  }
  return rc;
}

const char* d4alias(DATA4* d) { return d ? d->alias.c_str() : ""; }

// --- fields and tags ------------------------------------------------------------------

FIELD4* d4field(DATA4* d, const char* name) {
  if (!d || !name) return nullptr;
  std::string n(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  int i = d->table->layout().field_index(n);
  if (i < 0) {
    fail_op(d, e4field, d->table->dbf_name() + ": no field " + n);
    return nullptr;
  }
  return d->fields[size_t(i)].get();
}

int d4num_fields(DATA4* d) { return d ? int(d->fields.size()) : 0; }

FIELD4* d4field_j(DATA4* d, int j) {
  // Fields are numbered from 1 here, while the list starts at 0.
  if (!d || j < 1 || j > int(d->fields.size())) return nullptr;
  return d->fields[size_t(j - 1)].get();
}

TAG4* d4tag(DATA4* d, const char* name) {
  if (!d || !name) return nullptr;
  std::string n(name);
  // The comparison below is exact, so the name is brought to upper case and its trailing blanks
  // cut first.
  for (auto& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  for (auto& t : d->tags)
    if (t->tag->def.name == n) return t.get();
  fail_op(d, e4tag, d->table->dbf_name() + ": no tag " + n + (d->table->index() ? "" : " (the table has no index)"));
  return nullptr;
}

TAG4* d4tag_next(DATA4* d, TAG4* tag) {
  if (!d || d->tags.empty()) return nullptr;
  // Null starts the walk at the first tag. The last tag, or one that is not in this table's list,
  // gives null and ends it.
  if (!tag) return d->tags.front().get();
  for (size_t i = 0; i + 1 < d->tags.size(); ++i)
    if (d->tags[i].get() == tag) return d->tags[i + 1].get();
  return nullptr;
}

void d4tag_select(DATA4* d, TAG4* tag) {
  if (!d) return;
  // A tag of another table is ignored. Null is accepted and goes back to record order.
  if (tag && tag->data != d) return;
  d->selected = tag;
  // The cursor stands in the old tag. The current record stays, and the next skip looks up its
  // entry in the new tag.
  d->cursor.valid = false;
  d->cursor_synced = false;
}

TAG4* d4tag_selected(DATA4* d) { return d ? d->selected : nullptr; }

// --- moving -----------------------------------------------------------------------------

int d4top(DATA4* d) {
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    if (d->selected) {
      tag_first(d, &d->cursor);
      if (!d->cursor.valid) {
        to_eof(d);
        // Has to follow to_eof, which clears bof. An empty tag or table is at both ends at once.
        d->bof = true;
        return int(r4eof);
      }
      // Loads without give_up, so a record lock that stays refused does not stop the move; d4go is
      // the caller that gives up.
      load(d, d->cursor.recno);
      d->cursor_synced = true;
      return 0;
    }
    if (d->table->count() == 0) {
      to_eof(d);
      d->bof = true;
      return int(r4eof);
    }
    load(d, 1);
    d->cursor_synced = false;
    return 0;
  });
}

int d4bottom(DATA4* d) {
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    if (d->selected) {
      tag_last(d, &d->cursor);
      if (!d->cursor.valid) {
        to_eof(d);
        d->bof = true;
        return int(r4eof);
      }
      load(d, d->cursor.recno);
      d->cursor_synced = true;
      return 0;
    }
    uint32_t n = d->table->count();
    if (n == 0) {
      to_eof(d);
      d->bof = true;
      return int(r4eof);
    }
    load(d, n);
    d->cursor_synced = false;
    return 0;
  });
}

int d4go(DATA4* d, long recno) {
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    // Compared as long, before the cast, so a negative number cannot turn into a large record
    // number.
    if (recno < 1 || recno > long(d->table->count())) {
      to_eof(d);
      return int(r4eof);
    }
    // When the lock is refused, the previous record stays current, with its change already written
    // by before_move.
    if (!load(d, uint32_t(recno), true)) return int(r4locked);
    d->cursor_synced = false;
    return 0;
  });
}

int d4skip(DATA4* d, long n) {
  if (d && n == 1 && next_in_block(d)) return 0;
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    if (!d->selected) {
      if (n == 1 && (d->table->read_only() || d->table->exclusive()) && !d->eof && d->recno >= 1) {
        if (load_next_ahead(d)) return 0;
        to_eof(d);
        return int(r4eof);
      }
      uint32_t count = d->table->count();
      long from = d->eof ? long(count) + 1 : long(d->recno);
      long to = from + n;
      if (count == 0) {
        to_eof(d);
        d->bof = true;
        return int(n < 0 ? r4bof : r4eof);
      }
      if (to < 1) {
        load(d, 1);
        d->bof = true;
        return int(r4bof);
      }
      if (to > long(count)) {
        to_eof(d);
        return int(r4eof);
      }
      load(d, uint32_t(to));
      return 0;
    }
    Cursor& c = d->cursor;
    if (d->eof) {
      if (n >= 0) return int(r4eof);
      tag_last(d, &c);
      if (!c.valid) {
        to_eof(d);
        d->bof = true;
        return int(r4bof);
      }
      ++n;
    } else {
      sync_cursor(d);
      if (!c.valid) {  // the current record has left the tag's end
        if (n >= 0) {
          to_eof(d);
          return int(r4eof);
        }
        tag_last(d, &c);
        ++n;
      }
    }
    for (; n > 0; --n) {
      tag_next(d, &c);
      if (!c.valid) {
        to_eof(d);
        return int(r4eof);
      }
    }
    for (; n < 0; ++n) {
      tag_prev(d, &c);
      if (!c.valid) {
        tag_first(d, &c);
        if (!c.valid) {
          to_eof(d);
          d->bof = true;
          return int(r4bof);
        }
        load(d, c.recno);
        d->cursor_synced = true;
        d->bof = true;
        return int(r4bof);
      }
    }
    load(d, c.recno);
    d->cursor_synced = true;
    return 0;
  });
}

int d4eof(DATA4* d) { return d && d->eof ? 1 : 0; }
int d4bof(DATA4* d) { return d && d->bof ? 1 : 0; }
long d4recno(DATA4* d) { return d ? long(d->recno) : 0; }

long d4reccount(DATA4* d) {
  if (!d) return 0;
  long n = 0;
  // The result is ignored: after a fault the error has been reported and the count stays 0.
  guarded(d, [&] {
    n = long(d->table->count());
    return 0;
  });
  return n;
}

long d4reccount_seen(DATA4* d) {
  if (!d) return 0;
  long n = 0;
  guarded(d, [&] {
    n = long(d->table->count_seen());
    return 0;
  });
  return n;
}

int d4deleted(DATA4* d) { return d && !d->eof && !d->rec.empty() && record(d)[0] == '*' ? 1 : 0; }

int d4seek(DATA4* d, const char* text) {
  if (!d || !text) return e4parm;
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    if (!d->selected) return fail_op(d, e4parm, d->table->dbf_name() + ": d4seek without a selected tag");
    Tag& t = *d->selected->tag;
    // A pad byte of 0 marks a numeric tag. Its text is turned into a number and then a key, which
    // must match in full, while character tags match on the beginning of the key.
    if (t.pad == 0) return seek_key(d, xtable::numeric_key(xtable::parse_numeric(text, int(std::strlen(text)))), false);
    // Text longer than the key is cut, since a longer target could never equal the start of a key.
    size_t n = std::min(std::strlen(text), size_t(t.keylen));
    return seek_key(d, std::string(text, n), true);
  });
}

int d4seek_double(DATA4* d, double value) {
  return guarded(d, [&] {
    // Runs before the checks below, so a pending change is written even when the seek itself is
    // then turned down.
    if (int rc = before_move(d)) return rc;
    if (!d->selected) return fail_op(d, e4parm, d->table->dbf_name() + ": d4seek_double without a selected tag");
    Tag& t = *d->selected->tag;
    if (t.pad != 0) return fail_op(d, e4parm, d->table->dbf_name() + ": d4seek_double on character tag " + t.def.name);
    return seek_key(d, xtable::numeric_key(value), false);
  });
}

// --- fields ------------------------------------------------------------------------------------

char* f4str(FIELD4* f) {
  static char empty[1] = {0};
  if (!f) return empty;
  if (desc(f).type == 'M') return f4memo_str(f);
  f->text.assign(field_text(f), size_t(f->len));
  return f->text.data();
}

void f4ncpy(FIELD4* f, char* buf, unsigned n) {
  if (!buf || n == 0) return;
  const char* s = f4str(f);
  // Reads the size of the string that f4str has just filled, so it has to come after that call.
  size_t len = f ? (desc(f).type == 'M' ? f->memo.size() : f->text.size()) : 0;
  // Leaves room for the terminator: "ABCDEFGH" into a buffer of 5 gives "ABCD".
  size_t k = std::min<size_t>(len, n - 1);
  std::memcpy(buf, s, k);
  buf[k] = '\0';
}

long f4long(FIELD4* f) {
  if (!f || f->type == 'M') return 0;
  const char* text = field_text(f);
  if (f->mask == 0) return c4atol(text, f->len);
  uint64_t w;
  std::memcpy(&w, text + f->len - 8, 8);
  w &= f->mask;
  if (f->has_last && w == f->last_bytes) return f->last_value;
  f->last_bytes = w;
  f->last_value = c4atol(text, f->len);
  f->has_last = true;
  return f->last_value;
}

int f4int(FIELD4* f) { return int(f4long(f)); }

double f4double(FIELD4* f) {
  if (!f || desc(f).type == 'M') return 0;
  return xtable::parse_numeric(field_text(f), f->len);
}

static void mark_changed(FIELD4* f) {
  DATA4* d = f->data;
  own_record(d);
  if (d->eof && !d->appending) return;  // no record to change
  d->changed = true;
}

void f4assign(FIELD4* f, const char* text) {
  if (!f) return;
  if (!text) text = "";
  const auto& fd = desc(f);
  if (fd.type == 'M') {
    f4memo_assign(f, text);
    return;
  }
  // Tested before the bytes are touched, not just in mark_changed, so the buffer at eof stays
  // blank.
  if (f->data->eof && !f->data->appending) return;
  uint8_t* p = bytes(f);
  size_t len = size_t(fd.len);
  // Looks at no more than 64 characters beyond the field length, which leaves room for blanks
  // around a number.
  size_t n = strnlen(text, len + 64);
  if (fd.type == 'N' || fd.type == 'F') {
    // Numbers stand right-justified, whatever spacing the text had.
    while (n && *text == ' ') ++text, --n;
    while (n && text[n - 1] == ' ') --n;
    // A number too long for its field keeps its leading characters: "12345" in a field of 3
    // becomes "123".
    n = std::min(n, len);
    std::memset(p, ' ', len);
    // "42" in a field of 5 is stored as three blanks and "42".
    std::memcpy(p + len - n, text, n);
  } else {
    n = std::min(n, len);
    std::memcpy(p, text, n);
    std::memset(p + n, ' ', len - n);
  }
  mark_changed(f);
}

void f4assign_long(FIELD4* f, long value) {
  if (!f) return;
  const auto& fd = desc(f);
  if (fd.type == 'M' || (f->data->eof && !f->data->appending)) return;
  char* p = reinterpret_cast<char*>(bytes(f));
  // Whole numbers take the integer path, because a double cannot hold every long above 2^53
  // exactly.
  if ((fd.type == 'N' || fd.type == 'F') && fd.dec > 0)
    xtable::format_numeric(double(value), fd.len, fd.dec, p);
  else
    xtable::format_integer(value, fd.len, p);
  mark_changed(f);
}

void f4assign_int(FIELD4* f, int value) { f4assign_long(f, value); }

void f4assign_double(FIELD4* f, double value) {
  if (!f) return;
  const auto& fd = desc(f);
  if (fd.type == 'M' || (f->data->eof && !f->data->appending)) return;
  xtable::format_numeric(value, fd.len, fd.dec, reinterpret_cast<char*>(bytes(f)));
  mark_changed(f);
}

int f4memo_assign(FIELD4* f, const char* text) {
  if (!f) return e4parm;
  if (desc(f).type != 'M') {
    f4assign(f, text);
    return 0;
  }
  if (f->data->eof && !f->data->appending) return 0;
  // The text waits here under its field index until the record is written. It is not in the memo
  // file before that, and giving up the change drops it.
  f->data->memos[f->index] = text ? text : "";
  mark_changed(f);
  return 0;
}

char* f4memo_str(FIELD4* f) {
  static char empty[1] = {0};
  if (!f) return empty;
  DATA4* d = f->data;
  if (desc(f).type != 'M') return f4str(f);
  // Text assigned but not yet written comes before what the table holds, so a program reads back
  // its own change.
  auto it = d->memos.find(f->index);
  if (it != d->memos.end()) {
    f->memo = it->second;
  } else if (d->eof && !d->appending) {
    f->memo.clear();
  } else {
    // Cleared first, so a fault while reading leaves an empty text and not that of an earlier
    // record.
    f->memo.clear();
    guarded(d, [&] {
      f->memo = d->table->memo_text(d->rec.data(), f->index);
      return 0;
    });
  }
  return f->memo.data();
}

const char* f4name(FIELD4* f) { return f ? desc(f).name.c_str() : ""; }
char f4type(FIELD4* f) { return f ? desc(f).type : '\0'; }
int f4len(FIELD4* f) { return f ? desc(f).len : 0; }
int f4decimals(FIELD4* f) { return f ? desc(f).dec : 0; }

// --- appending, deleting, packing --------------------------------------------------------------

int d4append_start(DATA4* d, int use_memo_entries) {
  return guarded(d, [&] {
    // An append that was started and never finished is given up here, and a changed record is
    // written before its buffer is reused.
    if (int rc = before_move(d)) return rc;
    xtable::MemoTexts memos;
    const auto& fields = d->table->layout().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].type != 'M') continue;
      // Has to come before the memset below, which blanks the field bytes that memo_text reads.
      // The other fields keep their values, so the new record starts as a copy of the current one.
      if (use_memo_entries && !d->eof) memos[int(i)] = d->table->memo_text(d->rec.data(), int(i));
      std::memset(d->rec.data() + fields[i].offset, ' ', size_t(fields[i].len));
    }
    d->memos = std::move(memos);
    // A copy of a deleted record must not start out deleted.
    d->rec[0] = ' ';
    d->appending = true;
    // d4append does not look at changed, so a new record is written even if nothing is assigned to
    // it.
    d->changed = false;
    return 0;
  });
}

void d4blank(DATA4* d) {
  if (!d) return;
  if (d->eof && !d->appending) return;
  // This blanks the deletion flag too, so a deleted record is recalled by it.
  blank_record(d);
  d->memos.clear();
  d->changed = true;
}

int d4append(DATA4* d) {
  return guarded(d, [&] {
    if (!d->appending) {  // the current buffer as a new record
      if (int rc = flush_record(d)) return rc;
    }
    uint32_t recno = 0;
    try {
      if (!d->table->append_record(d->rec.data(), d->memos, &recno)) {
        d->appending = true;
        return refused(d, "the table header");
      }
    } catch (const Fault& f) {
      d->appending = false;
      d->changed = false;
      d->memos.clear();
      return fault(d, f);
    }
    d->appending = false;
    d->changed = false;
    d->memos.clear();
    d->loaded = d->rec;
    d->loaded_ahead = false;
    d->recno = recno;
    d->eof = d->bof = false;
    d->cursor_synced = false;
    return 0;
  });
}

void d4delete(DATA4* d) {
  if (!d || (d->eof && !d->appending)) return;
  own_record(d);
  if (d->rec[0] != '*') {
    d->rec[0] = '*';
    d->changed = true;
  }
}

void d4recall(DATA4* d) {
  if (!d || (d->eof && !d->appending)) return;
  own_record(d);
  if (d->rec[0] != ' ') {
    d->rec[0] = ' ';
    d->changed = true;
  }
}

int d4pack(DATA4* d) {
  int rc = guarded(d, [&] {
    if (int r = before_move(d)) return r;
    end_blocks_ahead(d);
    if (int r = flush_held(d)) return r;
    if (!d->table->pack()) return refused(d, "the table");
    return 0;
  });
  if (rc != 0) return rc;
  int top = d4top(d);
  return top < 0 ? top : 0;
}

int d4reindex(DATA4* d) {
  return guarded(d, [&] {
    if (int r = before_move(d)) return r;
    if (int r = flush_held(d)) return r;
    if (!d->table->reindex()) return refused(d, "the index");
    d->cursor_synced = false;
    return 0;
  });
}

// --- flushing and sharing ------------------------------------------------------------------------

int d4flush(DATA4* d) {
  return guarded(d, [&] {
    if (int rc = flush_record(d)) return rc;
    if (int rc = flush_held(d)) return rc;
    d->table->settle_writes();
    return 0;
  });
}

int d4hold(DATA4* d) {
  return guarded(d, [&] {
    if (!d->changed || d->appending || d->eof || d->recno == 0) return 0;
    if (d->memos.empty() && same_as_read(d)) {
      d->changed = false;
      return 0;
    }
    if (d->held.recno != 0 && d->held.recno != d->recno) {
      if (int rc = flush_held(d)) return rc;
    }
    d->held.recno = d->recno;
    d->held.bytes = d->rec;
    d->held.memos = std::move(d->memos);
    d->memos.clear();
    d->changed = false;
    return 0;
  });
}

int d4flush_data(DATA4* d) { return d4flush(d); }

int d4lock_append(DATA4* d) {
  return guarded(d, [&] {
    // Locking twice is harmless; the lock is kept in the DATA4 until d4unlock lets it go.
    if (d->append_lock.held()) return 0;
    if (!d->append_lock.take(d->table->dbf_file(), d->table->lock_places().header(), 1,
                             xtable::LockMode::exclusive, d->code->lock_attempts))
      return refused(d, "the table header");
    return 0;
  });
}

// Other locks are held only while a change is written.
int d4unlock(DATA4* d) {
  int rc = d4flush(d);
  // Released even when the flush failed, so a refused record does not keep others from appending.
  if (d) d->append_lock.release();
  return rc;
}

int d4refresh(DATA4* d) {
  return guarded(d, [&] {
    // The program's own change has to be written first, since the load below would overwrite it in
    // the buffer.
    if (int rc = flush_record(d)) return rc;
    if (auto* idx = d->table->index()) idx->forget();
    d->cursor_synced = false;
    // The record number is checked against the present count, as the table may have become
    // shorter. At eof or during an append the buffer is left as it is.
    if (!d->eof && !d->appending && d->recno >= 1 && d->recno <= d->table->count()) load(d, d->recno);
    return 0;
  });
}

// --- reading other programs' records ------------------------------------------------------------

long d4tag_recnos(DATA4* d, TAG4* tag, double value, long* recnos, long max) {
  if (!d || !tag || tag->data != d) return e4parm;
  long n = 0;
  int rc = guarded(d, [&] {
    Tag& t = *tag->tag;
    if (t.pad != 0) return fail_op(d, e4parm, d->table->dbf_name() + ": d4tag_recnos on character tag " + t.def.name);
    static thread_local std::vector<uint32_t> found;
    d->table->index()->recnos_of(t, xtable::numeric_key(value), &found);
    n = long(found.size());
    for (long i = 0; i < n && i < max && recnos; ++i) recnos[i] = long(found[size_t(i)]);
    return 0;
  });
  return rc < 0 ? rc : n;
}

int d4go_whole(DATA4* d, long recno) {
  return guarded(d, [&] {
    if (int rc = before_move(d)) return rc;
    end_blocks_ahead(d);
    d->table->settle_writes();
    const size_t len = d->rec.size();
    if (recno < 1) {
      to_eof(d);
      return int(r4eof);
    }
    const uint32_t r = uint32_t(recno);
    const uint64_t at = d->table->layout().record_offset(r);
    xtable::File& f = d->table->dbf_file();
    std::vector<uint8_t>& last = d->taken_whole[r];
    std::vector<uint8_t> got, again(len);
    bool read = false, whole = false;
    auto ahead = d->read_ahead.find(r);
    if (ahead != d->read_ahead.end()) {
      got.swap(ahead->second.bytes);
      read = got.size() == len;
      whole = read && ahead->second.whole;
      d->read_ahead.erase(ahead);
    }
    xtable::ScopedLock lock;
    if (f.locks_bring_writes() && !d->table->read_only()) {
      // Another host's write reaches this host's cache of the file only
      // with a lock: the record is read under its lock, taken without
      // waiting, which no writer holds meanwhile.
      if (!lock.take(f, d->table->lock_places().record(r), 1, xtable::LockMode::exclusive, 1)) return int(r4locked);
      read = false;
      whole = true;
    }
    if (!read) {
      got.resize(len);
      if (f.read_some(at, got.data(), len) != len) {
        d->taken_whole.erase(r);
        to_eof(d);
        return int(r4eof);
      }
    }
    lock.release();
    // Bytes equal to a whole record are that record; otherwise a write may
    // be under way, and two reads that agree are taken.
    if (!whole) whole = last.size() == len && got == last;
    for (int tries = 0; !whole && tries < 4; ++tries) {
      if (f.read_some(at, again.data(), len) != len) break;
      whole = again == got;
      if (!whole) got.swap(again);
    }
    if (!whole) return int(r4locked);
    last = got;
    std::memcpy(d->rec.data(), got.data(), len);
    d->loaded = got;
    d->loaded_ahead = false;
    d->recno = r;
    d->eof = d->bof = false;
    d->changed = false;
    d->memos.clear();
    d->ahead_count = 0;
    d->cursor_synced = false;
    take_held(d);
    return 0;
  });
}

namespace {

// The records of `want` (sorted) in runs of neighbours, each read with one
// read: records a little apart are read with those between them, since a
// read of some kilobytes more costs less than one more read. The first
// and one past the last index into want of each run.
std::vector<std::pair<size_t, size_t>> runs_of(const std::vector<uint32_t>& want, size_t len) {
  const uint32_t gap = uint32_t(std::max<size_t>(1, 16384 / std::max<size_t>(1, len)));
  const uint32_t span = uint32_t(std::max<size_t>(1, 131072 / std::max<size_t>(1, len)));
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t i = 0; i < want.size();) {
    size_t j = i + 1;
    while (j < want.size() && want[j] - want[j - 1] <= gap && want[j] - want[i] < span) ++j;
    out.emplace_back(i, j);
    i = j;
  }
  return out;
}

}  // namespace

int d4read_ahead(DATA4* d, const long* recnos, long n) {
  return guarded(d, [&] {
    d->read_ahead.clear();
    end_blocks_ahead(d);
    d->table->settle_writes();
    if (auto* idx = d->table->index(); idx && n > 0) idx->read_counter_ahead();
    xtable::File& f = d->table->dbf_file();
    if (n <= 0 || !recnos || (f.locks_bring_writes() && !d->table->read_only())) return 0;
    std::vector<uint32_t> want;
    for (long i = 0; i < n; ++i)
      if (recnos[i] >= 1 && recnos[i] <= 0xFFFFFFFEl) want.push_back(uint32_t(recnos[i]));
    std::sort(want.begin(), want.end());
    want.erase(std::unique(want.begin(), want.end()), want.end());
    const size_t len = d->rec.size();
    std::vector<uint8_t> buf;
    // As many whole records of the run as the file holds.
    auto read_run = [&](uint32_t first, uint32_t count) {
      buf.resize(size_t(count) * len);
      return uint32_t(f.read_some(d->table->layout().record_offset(first), buf.data(), buf.size()) / len);
    };
    int rc = 0;
    std::vector<uint32_t> changed;  // read unlike the record last taken whole
    for (auto [i, j] : runs_of(want, len)) {
      const uint32_t first = want[i], count = want[j - 1] - first + 1;
      // A change of the current record among them is written now, the
      // run read with its old bytes under its lock; the current record is
      // then what was written.
      uint32_t got = 0;
      bool wrote = false;
      if (d->changed && std::binary_search(want.begin() + long(i), want.begin() + long(j), d->recno)) {
        buf.resize(size_t(count) * len);
        ReadAround around{first, count, buf.data(), 0};
        rc = flush_record(d, &around);
        got = around.got;
        wrote = got > 0;
      }
      if (!wrote) got = read_run(first, count);
      for (size_t k = i; k < j && want[k] - first < got; ++k) {
        auto& entry = d->read_ahead[want[k]];
        if (wrote && want[k] == d->recno) {
          entry = {d->rec, true};
          continue;
        }
        const uint8_t* rec = buf.data() + size_t(want[k] - first) * len;
        entry.bytes.assign(rec, rec + len);
        auto last = d->taken_whole.find(want[k]);
        entry.whole = last != d->taken_whole.end() && last->second == entry.bytes;
        if (!entry.whole) changed.push_back(want[k]);
      }
    }
    // Those read unlike before (agents that moved) are read once more,
    // together: where the two reads agree the record is whole.
    for (auto [i, j] : runs_of(changed, len)) {
      const uint32_t first = changed[i], got = read_run(first, changed[j - 1] - first + 1);
      for (size_t k = i; k < j && changed[k] - first < got; ++k) {
        auto& entry = d->read_ahead[changed[k]];
        entry.whole = std::memcmp(entry.bytes.data(), buf.data() + size_t(changed[k] - first) * len, len) == 0;
      }
    }
    return rc;
  });
}
