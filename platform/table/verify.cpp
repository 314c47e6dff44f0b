/*
 * Opens a table, compares what its files hold with what its records call for, and gathers the
 * outcome in a CheckReport. check_table drives the work: it opens the table, rebuilds the index
 * when asked to, describes the structure, then has check_tag compare the tags and check_memos the
 * memo fields. The helpers append to the same report, so its lines stand in the order the steps
 * ran. A Fault from one memo or from one tag's scan becomes a problem line on the spot, and the
 * check goes on with the next.
 */
#include "platform/table/verify.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

#include "platform/table/d4.h"
#include "platform/table/dbf_end.h"
#include "platform/table/fpt.h"
#include "platform/table/table.h"

namespace xtable {

namespace {

// A key as a problem line shows it. With a pad of 0 the bytes are printed as hex digits, two a
// byte: 0x4A gives 4 (its high half) and A (its low half, 10). Other keys are shown as quoted text
// without their trailing blanks.
std::string show_key(const Tag& t, const std::string& key) {
  if (t.pad == 0) {
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    // Unsigned, because a plain char above 127 may be negative and would index before the digits.
    for (unsigned char c : key) {
      s += hex[c >> 4];
      s += hex[c & 15];
    }
    return s;
  }
  std::string s = key;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return "\"" + s + "\"";
}

// Notes the run of blocks each memo occupies while reading the records, then looks for runs that
// overlap.
void check_memos(Table& table, CheckReport* r) {
  const DbfLayout& l = table.layout();
  std::vector<int> memo_fields;
  for (size_t i = 0; i < l.fields.size(); ++i)
    if (l.fields[i].type == 'M') memo_fields.push_back(int(i));
  if (memo_fields.empty()) return;
  uint32_t block_size = table.has_memo_file() ? table.memo_header().block_size : kMemoBlockSize;
  struct Span {
    uint64_t first, end;  // blocks [first, end)
    uint32_t recno;
    int field;
  };
  std::vector<Span> spans;
  std::vector<uint8_t> rec(l.record_len);
  uint32_t n = table.count();
  size_t reported = 0;
  // Counts each bad pointer but keeps the text of the first 20 only: with 25 of them the report
  // gets 20 lines and then "5 more bad memo pointers".
  auto problem = [&](const std::string& text) {
    if (reported++ < 20) r->problems.push_back(text);
  };
  for (uint32_t recno = 1; recno <= n; ++recno) {
    table.read_record(recno, rec.data());
    for (int f : memo_fields) {
      const FieldDesc& fd = l.fields[size_t(f)];
      std::string where = "record " + std::to_string(recno) + ": memo field " + fd.name;
      try {
        // Read before the reference is parsed, since the text's length gives the number of blocks.
        // When this throws, the field adds no span.
        std::string text = table.memo_text(rec.data(), f);
        uint32_t block = 0;
        parse_memo_ref(reinterpret_cast<const char*>(rec.data() + fd.offset), fd.len, &block);
        if (block == 0) continue;
        // Widened to 64 bits before multiplying: a large block number times the block size could
        // wrap in 32 bits and look like a small offset.
        if (uint64_t(block) * block_size < kMemoHeaderSize) {
          problem(where + " points into the memo file's header (block " + std::to_string(block) + ")");
          continue;
        }
        spans.push_back({block, block + memo_blocks(text.size(), block_size), recno, f});
      } catch (const Fault& e) {
        problem("record " + std::to_string(recno) + ": " + e.message);
      }
    }
  }
  // Two memos on one block: changing one would change the other.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  // With the runs sorted by first block, comparing neighbours is enough to detect sharing: a run
  // that reaches past a later start also reaches past the start right after its own. Runs [8, 11)
  // and [10, 12) clash, as 10 < 11; [8, 10) and [10, 12) only touch.
  for (size_t i = 1; i < spans.size(); ++i) {
    const Span& a = spans[i - 1];
    const Span& b = spans[i];
    if (b.first < a.end)
      problem("record " + std::to_string(b.recno) + ": memo field " + l.fields[size_t(b.field)].name +
              " shares memo blocks with record " + std::to_string(a.recno) + "'s " + l.fields[size_t(a.field)].name);
  }
  if (reported > 20) r->problems.push_back(std::to_string(reported - 20) + " more bad memo pointers");
}

void check_tag(Table& table, Tag& t, const TagBuild& want, CheckReport* r) {
  std::string where = "tag " + t.def.name + ": ";
  for (auto& p : table.index()->verify(t)) r->problems.push_back(where + p);
  std::vector<NodeEntry> have;
  try {
    have = table.index()->scan(t);
  } catch (const Fault& e) {
    r->problems.push_back(where + e.message);
    return;
  }
  const size_t want_n = want.size(), len = size_t(want.keylen);
  auto want_key = [&](size_t j) { return std::string(reinterpret_cast<const char*>(want.key(j)), len); };
  // Negative when the stored entry comes before wanted entry j, positive when after, 0 when key
  // and record number both agree. The record number decides between equal keys, so duplicates pair
  // up record by record.
  auto order = [&](const NodeEntry& h, size_t j) {
    int c = std::string_view(h.key).compare(std::string_view(reinterpret_cast<const char*>(want.key(j)), len));
    if (c != 0) return c < 0 ? -1 : 1;
    return h.recno < want.recnos[j] ? -1 : (h.recno > want.recnos[j] ? 1 : 0);
  };
  if (have.size() != want_n)
    r->problems.push_back(where + "holds " + std::to_string(have.size()) + " keys for " + std::to_string(want_n) +
                          " records");
  size_t shown = 0;
  // A merge that needs both lists in the order the comparison above defines. With A/1, C/3 stored
  // and A/1, B/2, C/3 wanted, A/1 pairs; C/3 comes after B/2, so B/2 is reported missing and only
  // j moves; then C/3 pairs. It stops after ten reports for a tag.
  for (size_t i = 0, j = 0; (i < have.size() || j < want_n) && shown < 10;) {
    // Testing for a finished list first keeps the comparison from reading past either end; what is
    // left of the other list is then all missing or all surplus.
    int c = i == have.size() ? 1
            : j == want_n    ? -1
                             : order(have[i], j);
    if (c == 0) {
      ++i, ++j;
      continue;
    }
    ++shown;
    if (c < 0) {
      r->problems.push_back(where + "key " + show_key(t, have[i].key) + " for record " + std::to_string(have[i].recno) +
                            " does not match the record");
      ++i;
    } else {
      r->problems.push_back(where + "no key " + show_key(t, want_key(j)) + " for record " +
                            std::to_string(want.recnos[j]));
      ++j;
    }
  }
}


// Writes the index of a table whose CDX cannot be read afresh from the tag
// definitions given. Returns the reason when it cannot.
Status write_index_afresh(const std::string& name, const std::vector<TagDef>& tags, const Status& why,
                          CheckReport* r) {
  OpenOptions opt;
  opt.exclusive = true;
  opt.open_index = false;
  std::unique_ptr<Table> table;
  Status st = Table::open(name, opt, &table);
  if (!st.ok()) return {why.code, why.message + " (" + st.message + ")"};
  // Without this flag there is no index to replace, so the failure that led here is passed on and
  // nothing is written.
  if (!(table->layout().flags & kDbfHasCdx)) return why;
  try {
    table->write_new_index(tags);
  } catch (const Fault& f) {
    return {f.code, why.message + "; a new index cannot be written: " + f.message};
  }
  r->repairs.push_back(why.message + "; the index was written afresh from the table and its tag definitions");
  return Status::good();
}

}  // namespace

Status check_table(const std::string& name, bool reindex, CheckReport* r, const std::vector<TagDef>* known_tags) {
  std::unique_ptr<Table> table;
  OpenOptions opt;
  opt.read_only = !reindex;
  // A reindex lays the index out anew only with the table to itself; while
  // another program has the table open, each tag's tree is rebuilt below
  // its own header instead.
  opt.exclusive = reindex;
  Status st = Table::open(name, opt, &table);
  if (!st.ok() && reindex) {
    opt.exclusive = false;
    // st changes only if the shared opening succeeds. Otherwise the error of the exclusive attempt
    // is the one returned, or given as the reason for a new index.
    if (Table::open(name, opt, &table).ok()) st = Status::good();
  }
  if (!st.ok() && reindex && known_tags && !known_tags->empty()) {
    Status fresh = write_index_afresh(name, *known_tags, st, r);
    if (!fresh.ok()) return fresh;
    st = Table::open(name, opt, &table);
  }
  if (!st.ok()) return st;
  try {
    if (!table->mended().empty()) r->repairs.push_back(table->mended());
    if (table->index() && table->index()->repaired())
      r->repairs.push_back("the index had been left half-changed and was rebuilt on opening");
    const DbfLayout& l = table->layout();
    if (table->index()) table->index()->set_auto_repair(false);
    std::string& s = r->structure;
    s += table->dbf_name() + ": FoxPro table, version " + std::to_string(l.version) + ", code page mark " +
         std::to_string(l.codepage) + "\n";
    uint32_t header_count = read_dbf_count(table->dbf_file());
    s += "  records " + std::to_string(header_count) + ", header " + std::to_string(l.header_len) +
         " bytes, record " + std::to_string(l.record_len) + " bytes\n";
    for (auto& f : l.fields)
      s += "  field " + f.name + " " + std::string(1, f.type) + " " + std::to_string(f.len) + "." +
           std::to_string(f.dec) + "\n";
    uint32_t present = table->count();
    const std::string cut = cut_record_text(table->dbf_file(), l, dbf_end(table->dbf_file(), l));
    if (!cut.empty()) r->problems.push_back(cut + "; --reindex keeps the whole records and puts the piece aside");
    if (present != header_count)
      r->problems.push_back(table->dbf_name() + ": the header counts " + std::to_string(header_count) +
                            " records, the file holds " + std::to_string(present));
    if (table->has_memo_file()) {
      s += "  memo file: blocks of " + std::to_string(table->memo_header().block_size) + " bytes, next free block " +
           std::to_string(table->memo_header().next_free) + "\n";
    }
    // Reported as one problem, without listing or comparing the tags; the memo check below still
    // runs.
    if (auto* idx = table->index(); idx && !reindex && idx->half_changed()) {
      r->problems.push_back(table->dbf_name() +
                            ": its index was left half-changed by a program that stopped; --reindex rebuilds it");
    } else if (idx) {
      if (reindex) {
        if (!table->reindex()) return {r4locked, table->dbf_name() + ": the index stayed locked"};
        r->reindexed = true;
        if (!opt.exclusive)
          r->repairs.push_back(table->dbf_name() +
                               " is open in another program: each tag's tree was rebuilt below its own header, "
                               "where that program finds it");
      }
      for (auto& t : idx->tags())
        s += "  tag " + t.def.name + " on " + t.def.expression + ", key " + std::to_string(t.keylen) + " bytes, " +
             (t.def.descending ? "descending" : "ascending") + "\n";
      // Built after the reindex, if there was one; the loop pairs tag i with want[i] by position.
      std::vector<TagBuild> want = table->build_all();
      for (size_t i = 0; i < idx->tags().size(); ++i) check_tag(*table, idx->tags()[i], want[i], r);
    } else if (l.flags & kDbfHasCdx) {
      s += "  (index not opened)\n";
    }
    check_memos(*table, r);
  } catch (const Fault& f) {
    // The Status stays good, because the table did open, and what was gathered before the Fault
    // stays in the report. A caller learns of the failure from problems alone.
    r->problems.push_back(f.message);
  }
  return Status::good();
}

}  // namespace xtable
