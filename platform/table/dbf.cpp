/*
 * Translates between the header bytes of a DBF file and a DbfLayout, in both directions. Reading
 * checks an existing header against the file size and against itself before handing out field
 * offsets; creating goes through make_layout, which validates the wanted fields and computes
 * offsets and lengths, and then build_dbf_header, which trusts those values. Both paths store
 * field names in upper case, which the lookup by name relies on. The record count can be read and
 * rewritten alone, without touching the descriptors.
 */
#include "platform/table/dbf.h"

#include <cctype>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/table/bytes.h"
#include "platform/table/d4.h"

namespace xtable {

namespace {

// Writes three bytes: years since 1900, month and day, so 2024 is stored as 124. tm_mon starts at
// 0, hence the added 1.
void stamp_date(uint8_t* p) {
  time_t now = ::time(nullptr);
  struct tm tm;
  ::localtime_r(&now, &tm);
  p[0] = uint8_t(tm.tm_year);
  p[1] = uint8_t(tm.tm_mon + 1);
  p[2] = uint8_t(tm.tm_mday);
}

// strchr also finds the string's terminator, so a zero type byte has to be excluded separately.
bool known_type(char t) { return std::strchr("CNFMDL", t) != nullptr && t != 0; }

}  // namespace

bool DbfLayout::has_memo() const {
  for (auto& f : fields)
    if (f.type == 'M') return true;
  return false;
}

// Only the argument is folded to upper case, because the stored names already are. Returns a
// 0-based index, or -1 when no field matches.
int DbfLayout::field_index(const std::string& name) const {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(name[k])) == fields[i].name[k];
    if (same) return int(i);
  }
  return -1;
}

DbfLayout read_dbf_layout(const File& f) {
  const std::string& n = f.name();
  uint64_t size = f.size();
  if (size < 33) fail(e4data, n + ": too short for a DBF header (" + std::to_string(size) + " bytes)");
  uint8_t h[32];
  f.read(0, h, 32);
  DbfLayout l;
  l.version = h[0];
  if (l.version != kDbfPlain && l.version != kDbfMemo)
    fail(e4data, n + ": not a FoxPro 2.x table (version byte " + std::to_string(l.version) + ")");
  l.count = le32(h + 4);
  l.header_len = le16(h + 8);
  l.record_len = le16(h + 10);
  l.flags = h[28];
  l.codepage = h[29];
  // The lower bound leaves at least one byte after the fixed 32, so the descriptor buffer below is
  // never empty; the upper bound keeps its read inside the file.
  if (l.header_len < 33 || l.header_len > size)
    fail(e4data, n + ": header length " + std::to_string(l.header_len) + " does not fit the file");
  if (l.record_len < 2) fail(e4data, n + ": record length " + std::to_string(l.record_len) + " is too small");
  std::vector<uint8_t> desc(l.header_len - 32);
  f.read(32, desc.data(), desc.size());
  // Byte 0 of a record is the deletion flag, so the first field starts at 1.
  int offset = 1;
  std::set<std::string> names;
  for (size_t pos = 0; pos + 32 <= desc.size() && desc[pos] != 0x0D; pos += 32) {
    const uint8_t* d = desc.data() + pos;
    FieldDesc fd;
    for (int i = 0; i < 11 && d[i]; ++i) fd.name += char(std::toupper(d[i]));
    fd.type = char(std::toupper(d[11]));
    fd.len = d[16];
    fd.dec = d[17];
    fd.offset = offset;
    if (fd.name.empty()) fail(e4data, n + ": field " + std::to_string(l.fields.size() + 1) + " has no name");
    if (!known_type(fd.type))
      fail(e4data, n + ": field " + fd.name + " has type '" + std::string(1, fd.type) + "', which is not supported");
    if (fd.len == 0) fail(e4data, n + ": field " + fd.name + " has length 0");
    if (fd.type == 'M' && fd.len != 10)
      fail(e4data, n + ": memo field " + fd.name + " has length " + std::to_string(fd.len));
    if (!names.insert(fd.name).second) fail(e4data, n + ": field " + fd.name + " appears twice");
    offset += fd.len;
    l.fields.push_back(fd);
  }
  if (l.fields.empty()) fail(e4data, n + ": the table has no fields");
  // Writers differ in what follows the descriptors' 0x0D (nothing, a zero
  // byte, a Visual FoxPro back link): any length from there on is a header.
  size_t plain = 32 + 32 * l.fields.size() + 1;
  // desc starts at file byte 32, so the end mark's index is plain - 33: two fields give plain 97
  // and index 64. The length test must come first, as it keeps that index inside desc.
  if (l.header_len < plain || desc[plain - 33] != 0x0D)
    fail(e4data, n + ": header length " + std::to_string(l.header_len) + " does not hold its " +
                     std::to_string(l.fields.size()) + " fields and their end mark");
  // By now offset is 1 plus all field lengths. Fields of 10 and 5 bytes need a record length of
  // 16; any other value would misplace every later record.
  if (offset != l.record_len)
    fail(e4data, n + ": record length " + std::to_string(l.record_len) + " does not match its fields (" +
                     std::to_string(offset) + ")");
  return l;
}

DbfLayout make_layout(const std::vector<FieldDesc>& in, bool with_cdx) {
  DbfLayout l;
  if (in.empty()) fail(e4create, "a table needs at least one field");
  if (in.size() > 255) fail(e4create, "a table has at most 255 fields");
  int offset = 1;
  std::set<std::string> names;
  for (auto f : in) {
    if (f.name.empty() || f.name.size() > 10) fail(e4create, "field name '" + f.name + "' must have 1 to 10 characters");
    for (auto& c : f.name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
        fail(e4create, "field name '" + f.name + "' may hold only letters, digits and '_'");
      c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (!names.insert(f.name).second) fail(e4create, "field " + f.name + " appears twice");
    f.type = char(std::toupper(static_cast<unsigned char>(f.type)));
    switch (f.type) {
      case 'C':
        if (f.len < 1 || f.len > 254) fail(e4create, "character field " + f.name + " needs a length of 1 to 254");
        f.dec = 0;
        break;
      case 'N':
      case 'F':
        if (f.len < 1 || f.len > 20) fail(e4create, "numeric field " + f.name + " needs a length of 1 to 20");
        // Decimals need room for the point and one digit before it: length 5 allows 3 decimals,
        // not 4. With no decimals a length of 1 is enough.
        if (f.dec < 0 || (f.dec > 0 && f.dec > f.len - 2))
          fail(e4create, "numeric field " + f.name + " has too many decimals");
        break;
      case 'M':
        f.len = 10;
        f.dec = 0;
        break;
      case 'D':
        f.len = 8;
        f.dec = 0;
        break;
      case 'L':
        f.len = 1;
        f.dec = 0;
        break;
      default:
        fail(e4create, "field " + f.name + " has type '" + std::string(1, f.type) + "', which is not supported");
    }
    f.offset = offset;
    offset += f.len;
    l.fields.push_back(f);
  }
  // Must precede the cast to uint16_t below, which would silently cut a longer record length.
  if (offset > 65535) fail(e4create, "the record is longer than 65535 bytes");
  // has_memo looks through l.fields, so the version can be chosen only after the loop has filled
  // them.
  l.version = l.has_memo() ? kDbfMemo : kDbfPlain;
  l.header_len = uint16_t(32 + 32 * l.fields.size() + 1);
  l.record_len = uint16_t(offset);
  l.flags = with_cdx ? kDbfHasCdx : 0;
  l.codepage = 0x01;
  return l;
}

std::vector<uint8_t> build_dbf_header(const DbfLayout& l) {
  std::vector<uint8_t> h(l.header_len, 0);
  h[0] = l.version;
  stamp_date(h.data() + 1);
  put_le32(h.data() + 4, l.count);
  put_le16(h.data() + 8, l.header_len);
  put_le16(h.data() + 10, l.record_len);
  h[28] = l.flags;
  h[29] = l.codepage;
  for (size_t i = 0; i < l.fields.size(); ++i) {
    uint8_t* d = h.data() + 32 + 32 * i;
    const FieldDesc& f = l.fields[i];
    std::memcpy(d, f.name.data(), f.name.size());
    d[11] = uint8_t(f.type);
    put_le32(d + 12, uint32_t(f.offset));
    d[16] = uint8_t(f.len);
    d[17] = uint8_t(f.dec);
  }
  h[l.header_len - 1] = 0x0D;
  return h;
}

uint32_t read_dbf_count(const File& f) {
  uint8_t b[4];
  f.read(4, b, 4);
  return le32(b);
}

void write_dbf_count(File& f, uint32_t count) {
  uint8_t b[7];
  stamp_date(b);
  put_le32(b + 3, count);
  // Starting at byte 1 leaves the version byte alone and puts the date in bytes 1 to 3 and the
  // count in bytes 4 to 7 with a single write.
  f.write(1, b, 7);
}

uint32_t records_in_file(const File& f, const DbfLayout& l) {
  uint64_t size = f.size();
  // Counts whole records by file size, whatever the header's count says. With header 97, record
  // length 16 and size 200, 103 / 16 gives 6, and the 7 bytes left over are ignored. A file no
  // longer than its header gives 0, which also keeps the unsigned subtraction from wrapping.
  uint64_t room = size > l.header_len ? (size - l.header_len) / l.record_len : 0;
  return room < 0xFFFFFFFEu ? uint32_t(room) : 0xFFFFFFFEu;
}

}  // namespace xtable
