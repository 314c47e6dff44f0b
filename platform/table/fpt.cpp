/*
 * Allocates, writes and reads memos whose place is a block number times the block size in the
 * file's own header. write_memo returns the number that format_memo_ref can put in a field, and
 * parse_memo_ref turns it back for read_memo. Block 0 means no memo.
 */
#include "platform/table/fpt.h"

#include <cstring>
#include <vector>

#include "platform/table/bytes.h"
#include "platform/table/d4.h"

namespace xtable {

void create_fpt(File& f) {
  uint8_t h[kMemoHeaderSize] = {};
  // Next free starts at 512 / 64 = 8, the first block past the header.
  put_be32(h, kMemoHeaderSize / kMemoBlockSize);
  h[6] = uint8_t(kMemoBlockSize >> 8);
  h[7] = uint8_t(kMemoBlockSize);
  f.write(0, h, sizeof h);
  f.truncate(kMemoHeaderSize);
}

MemoHeader read_fpt_header(const File& f) {
  uint8_t h[8];
  if (f.read_some(0, h, 8) != 8) fail(e4data, f.name() + ": too short for a memo file header");
  MemoHeader m;
  m.next_free = be32(h);
  m.block_size = uint32_t(h[6]) << 8 | h[7];
  if (m.block_size == 0) fail(e4data, f.name() + ": block size 0");
  return m;
}

std::string read_memo(const File& f, uint32_t block) {
  MemoHeader h = read_fpt_header(f);
  uint64_t off = uint64_t(block) * h.block_size;
  uint64_t size = f.size();
  std::string where = f.name() + ": memo at block " + std::to_string(block);
  if (off < 8 || off + 8 > size) fail(e4data, where + " lies past the end of the file");
  uint8_t head[8];
  f.read(off, head, 8);
  uint32_t len = be32(head + 4);
  // Checked before the string is made, so a damaged length cannot ask for up to 4 GB. The sum is
  // 64-bit and does not wrap.
  if (off + 8 + len > size) fail(e4data, where + " is longer than the file (" + std::to_string(len) + " bytes)");
  std::string text(len, '\0');
  if (len) f.read(off + 8, text.data(), len);
  return text;
}

uint32_t write_memo(File& f, uint32_t old_block, const std::string& text) {
  if (text.empty()) return 0;
  MemoHeader h = read_fpt_header(f);
  uint64_t size = f.size();
  if (old_block) {
    uint64_t off = uint64_t(old_block) * h.block_size;
    uint8_t head[8];
    if (off >= kMemoHeaderSize && off + 8 <= size && f.read_some(off, head, 8) == 8) {
      uint32_t old_len = be32(head + 4);
      // Room is judged by the old length, not by what was first allocated: 100 bytes take 2 blocks
      // of 64, cut to 20 they count as 1, and growing back to 100 moves the memo.
      if (off + 8 + old_len <= size && memo_blocks(text.size(), h.block_size) <= memo_blocks(old_len, h.block_size)) {
        std::vector<uint8_t> buf(8 + text.size());
        put_be32(buf.data(), 1);
        put_be32(buf.data() + 4, uint32_t(text.size()));
        std::memcpy(buf.data() + 8, text.data(), text.size());
        f.write(off, buf.data(), buf.size());
        return old_block;
      }
    }
  }
  // A new place: never below the header, never inside what the file holds.
  uint32_t first = kMemoHeaderSize / h.block_size;
  // Rounded up: a file of 1000 bytes gives 16. With next_free at 8, a 100-byte memo then goes to
  // block 16 and leaves next_free at 18.
  uint32_t end_block = uint32_t((size + h.block_size - 1) / h.block_size);
  uint32_t block = h.next_free;
  if (block < first) block = first;
  if (block < end_block) block = end_block;
  uint32_t used = memo_blocks(text.size(), h.block_size);
  std::vector<uint8_t> buf(uint64_t(used) * h.block_size, 0);
  put_be32(buf.data(), 1);
  put_be32(buf.data() + 4, uint32_t(text.size()));
  std::memcpy(buf.data() + 8, text.data(), text.size());
  // Memo first, header second: if the program dies in between, next_free is stale, but end_block
  // keeps the next memo past this one.
  f.write(uint64_t(block) * h.block_size, buf.data(), buf.size());
  uint8_t nf[4];
  put_be32(nf, block + used);
  f.write(0, nf, 4);
  return block;
}

bool parse_memo_ref(const char* field, int len, uint32_t* block) {
  uint64_t v = 0;
  bool digits = false, ended = false;
  for (int i = 0; i < len; ++i) {
    char c = field[i];
    if (c == ' ' || c == '\0') {
      // Blanks may stand before or after the digits, not between: " 12 " is 12, "1 2" is refused,
      // and all blanks give 0.
      ended = digits;
      continue;
    }
    if (c < '0' || c > '9' || ended) return false;
    digits = true;
    v = v * 10 + uint64_t(c - '0');
    if (v > 0xFFFFFFFFu) return false;
  }
  *block = uint32_t(v);
  return true;
}

void format_memo_ref(uint32_t block, char* field, int len) {
  std::memset(field, ' ', size_t(len));
  if (block == 0) return;
  std::string s = std::to_string(block);
  if (int(s.size()) > len) return;
  std::memcpy(field + len - int(s.size()), s.data(), s.size());
}

}  // namespace xtable
