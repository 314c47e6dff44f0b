/*
 * Measures how a table ends and puts any mismatch into words. dbf_end takes the header count, the
 * whole records and the size afresh from the file; the text functions only read, so a table can be
 * checked without being changed.
 */
#include "platform/table/dbf_end.h"

namespace xtable {

DbfEnd dbf_end(const File& f, const DbfLayout& l) {
  DbfEnd e;
  e.header_count = read_dbf_count(f);
  e.whole = records_in_file(f, l);
  const uint64_t size = f.size();
  // The offset where record whole + 1 would start. With a header of 66 bytes, records of 10 and 3
  // whole ones it is 96, so a size of 100 leaves a piece of 4.
  const uint64_t records_end = l.record_offset(e.whole + 1);
  if (size > records_end) {
    uint8_t first = 0;
    f.read(records_end, &first, 1);
    // The end mark, and whatever a writer left past it, is no record.
    if (first != kEndOfFile) e.piece = uint32_t(size - records_end);
  }
  return e;
}

std::string cut_record_text(const File& f, const DbfLayout& l, const DbfEnd& e) {
  if (e.piece == 0) return "";
  return f.name() + ": record " + std::to_string(uint64_t(e.whole) + 1) + " is cut short (" +
         std::to_string(e.piece) + " of its " + std::to_string(l.record_len) + " bytes)";
}

std::string read_only_damage(const File& f, const DbfLayout& l) {
  const DbfEnd e = dbf_end(f, l);
  std::string text = cut_record_text(f, l, e);
  if (e.header_count != e.whole) {
    const std::string count = "the header counts " + std::to_string(e.header_count) +
                              (e.header_count == 1 ? " record" : " records") + ", the file holds " +
                              std::to_string(e.whole) + (e.piece ? " whole" : "");
    // The cut text already names the file, so the name is added only when the count stands alone.
    text = text.empty() ? f.name() + ": " + count : text + "; " + count;
  }
  return text;
}

}  // namespace xtable
