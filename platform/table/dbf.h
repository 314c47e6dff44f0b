// The DBF table format (FoxPro 2.x): header, field descriptors, records.
//
// parse_dbf_header checks everything a later read relies on (lengths that fit
// the file, fields that fit the record), so record access needs no further
// checks; a header that lies is refused with a message naming the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/table/file_io.h"

namespace xtable {

constexpr uint8_t kDbfPlain = 0x03;
constexpr uint8_t kDbfMemo = 0xF5;
constexpr uint8_t kDbfHasCdx = 0x01;
constexpr uint8_t kEndOfFile = 0x1A;

struct FieldDesc {
  std::string name;  // upper case
  char type = 'C';   // C N F M D L
  int len = 0;
  int dec = 0;
  int offset = 0;  // within the record; the deletion byte is at 0
};

struct DbfLayout {
  uint8_t version = kDbfPlain;
  uint32_t count = 0;  // records as the header says
  uint16_t header_len = 0;
  uint16_t record_len = 0;
  uint8_t flags = 0;
  uint8_t codepage = 0x01;
  std::vector<FieldDesc> fields;

  bool has_memo() const;
  int field_index(const std::string& name) const;  // -1 when absent
  uint64_t record_offset(uint32_t recno) const {
    return header_len + uint64_t(recno - 1) * record_len;
  }
};

// Reads and checks the header of an open DBF; throws Fault(e4data).
DbfLayout read_dbf_layout(const File& f);
// The header bytes for a new table (count 0, today's date).
std::vector<uint8_t> build_dbf_header(const DbfLayout& layout);
// Checks field names, types and lengths for a new table; throws Fault(e4create).
DbfLayout make_layout(const std::vector<FieldDesc>& fields, bool with_cdx);

// Header fields that change while the table lives.
uint32_t read_dbf_count(const File& f);
void write_dbf_count(File& f, uint32_t count);  // also stamps today's date
// The whole records the file holds. This is the table's record count: a
// header count below it (a program killed between writing a record and
// the count, a DBF restored beside newer files, another program that writes
// the header late) never hides a record, so no append can overwrite one.
uint32_t records_in_file(const File& f, const DbfLayout& layout);

}  // namespace xtable
