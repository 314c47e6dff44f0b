// How a DBF ends: the records its header counts against the whole records
// the file holds, and the piece of a record cut short after them.
//
// A file ends after its last record with one 0x1A byte (or, from some
// writers, with none). What else may follow the whole records is the start
// of a record cut short: a copy that stopped, a disk that ran out, a program
// killed inside its write. A header that counts more records than the file
// holds is the other mark of a file cut short. Both are damage to a program
// that only reads the table; a writer mends them on opening (Table::open)
// once no other program can be in the middle of an append.
#pragma once

#include <cstdint>
#include <string>

#include "platform/table/dbf.h"
#include "platform/table/file_io.h"

namespace xtable {

struct DbfEnd {
  uint32_t header_count = 0;  // the records the header counts
  uint32_t whole = 0;         // the whole records the file holds
  uint32_t piece = 0;         // bytes of a record cut short after them; 0 none

  // Record whole + 1, cut short; or a count of records that are not there.
  bool cut() const { return piece > 0 || header_count > whole; }
};

DbfEnd dbf_end(const File& f, const DbfLayout& layout);

// "NAME.DBF: record 7 is cut short (41 of its 230 bytes)",
// or "" when no record is.
std::string cut_record_text(const File& f, const DbfLayout& layout, const DbfEnd& end);

// What a program that only reads the table would meet: a record cut short,
// a header count other than the whole records the file holds. "" when the
// file holds its records as its header says.
std::string read_only_damage(const File& f, const DbfLayout& layout);

}  // namespace xtable
