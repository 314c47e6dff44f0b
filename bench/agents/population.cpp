/*
 * Appends agents to a DBF table by raw file access, then rebuilds its index through CodeBase. The
 * header gives the record count and the two lengths, and its descriptors give each field's place,
 * so a template record can be copied and patched in memory. Records are written in chunks past the
 * old ones, then the end byte and the new count, and only then is the index built. Until the count
 * is written the header still tells of the old records alone.
 */
#include "bench/agents/population.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/table/d4.h"

namespace bench {

namespace {

// Offset in bytes from the start of a record, whose byte 0 is the deletion flag.
struct Field {
  int offset = 0, len = 0;
};

// Little-endian number of n bytes, highest byte taken first: E8 03 gives 3, then 3 * 256 + 232 =
// 1000.
uint32_t le(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Right-justified in the field's width, as DBF numbers are: 5 in a width of 3 becomes two blanks
// and a 5. The value must fit the width, since just f.len characters are copied.
void put_number(uint8_t* rec, const Field& f, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", f.len, value);
  std::memcpy(rec + f.offset, text, static_cast<size_t>(f.len));
}

// Blanks first, so that no tail of the template's text stays behind a shorter one; longer text is
// cut at the field's width.
void put_text(uint8_t* rec, const Field& f, const std::string& text) {
  std::memset(rec + f.offset, ' ', static_cast<size_t>(f.len));
  std::memcpy(rec + f.offset, text.data(), std::min(text.size(), static_cast<size_t>(f.len)));
}

}  // namespace

bool add_population(const std::string& game_dir, long count, long template_recno,
                    const std::function<Placed(long)>& place) {
  const std::string path = game_dir + "/PLAYERS.DBF";
  const int fd = ::open(path.c_str(), O_RDWR);
  if (fd < 0) {
    std::fprintf(stderr, "%s cannot be opened\n", path.c_str());
    return false;
  }
  std::vector<uint8_t> head(32);
  if (::pread(fd, head.data(), 32, 0) != 32) return false;
  const uint32_t records = le(&head[4], 4), header_len = le(&head[8], 2), record_len = le(&head[10], 2);
  head.resize(header_len);
  if (::pread(fd, head.data(), header_len, 0) != static_cast<ssize_t>(header_len)) return false;
  std::map<std::string, Field> fields;
  int offset = 1;
  // Descriptors are 32 bytes each and end at 0x0D. They hold no offset that is used here, so it is
  // summed from the lengths before.
  for (uint32_t at = 32; at + 32 <= header_len && head[at] != 0x0D; at += 32) {
    std::string name(reinterpret_cast<const char*>(&head[at]), strnlen(reinterpret_cast<const char*>(&head[at]), 11));
    Field f{offset, head[at + 16]};
    fields[name] = f;
    offset += f.len;
  }
  std::vector<uint8_t> tmpl(record_len);
  // Record numbers start at 1: record 1 lies directly behind the header.
  if (template_recno < 1 || template_recno > static_cast<long>(records) ||
      ::pread(fd, tmpl.data(), record_len, header_len + (template_recno - 1) * record_len) !=
          static_cast<ssize_t>(record_len)) {
    std::fprintf(stderr, "%s: no template record %ld\n", path.c_str(), template_recno);
    ::close(fd);
    return false;
  }
  const long chunk = 8192;
  std::vector<uint8_t> buf(static_cast<size_t>(chunk) * record_len);
  for (long first = 0; first < count; first += chunk) {
    const long n = std::min(chunk, count - first);
    for (long i = 0; i < n; ++i) {
      uint8_t* rec = buf.data() + static_cast<size_t>(i) * record_len;
      std::memcpy(rec, tmpl.data(), record_len);
      // Counts through all chunks: i = 3 in the second chunk is agent 8195.
      const long k = first + i;
      const Placed p = place(k);
      char name[48], alias[32];
      std::snprintf(name, sizeof name, "Crowd Agent %07ld", k % 10000000);
      std::snprintf(alias, sizeof alias, "C%07ld", k % 10000000);
      put_text(rec, fields["P_NAME"], name);
      put_text(rec, fields["P_ALIAS"], alias);
      put_number(rec, fields["P_ZONE"], p.zone);
      put_number(rec, fields["P_POSITION"], p.position);
      put_number(rec, fields["P_NODE"], p.node);
      put_number(rec, fields["P_EXPER"], p.exper);
      put_number(rec, fields["P_MONTH"], p.month);
      put_number(rec, fields["P_DAY"], p.day);
      put_number(rec, fields["P_FLAG1A"], 2);  // on the zone map
    }
    const off_t at = header_len + static_cast<off_t>(records + first) * record_len;
    if (::pwrite(fd, buf.data(), static_cast<size_t>(n) * record_len, at) != static_cast<ssize_t>(n * record_len)) {
      std::fprintf(stderr, "%s: the agents could not be written\n", path.c_str());
      ::close(fd);
      return false;
    }
  }
  const uint8_t eof = 0x1A;
  const uint32_t total = records + static_cast<uint32_t>(count);
  uint8_t count_bytes[4] = {uint8_t(total), uint8_t(total >> 8), uint8_t(total >> 16), uint8_t(total >> 24)};
  // The count is written only if the end byte was.
  bool ok = ::pwrite(fd, &eof, 1, header_len + static_cast<off_t>(total) * record_len) == 1 &&
            ::pwrite(fd, count_bytes, 4, 4) == 4;
  ::close(fd);
  if (!ok) return false;
  // The index from the records, with the table to itself.
  CODE4 code;
  d4init(&code);
  code.access_mode = OPEN4DENY_RW;
  DATA4* players = d4open(&code, (game_dir + "/players").c_str());
  ok = players != nullptr && d4reindex(players) == 0;
  if (!ok) std::fprintf(stderr, "%s: the index could not be built: %s\n", path.c_str(), e4text_last(&code));
  d4init_undo(&code);
  return ok;
}

}  // namespace bench
