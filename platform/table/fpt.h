// The FPT memo file: a 512-byte header (next free block, block size) and
// memos that start on block boundaries (type 1, length, text).
//
// Every read checks the block number and the length against the file, so a
// pointer past the end is a clear error, never a wild read. Writers hold the
// table's change lock (see table.h) while they allocate, so two programs
// never hand out the same blocks.
#pragma once

#include <cstdint>
#include <string>

#include "platform/table/file_io.h"

namespace xtable {

constexpr uint32_t kMemoBlockSize = 64;
constexpr uint32_t kMemoHeaderSize = 512;

struct MemoHeader {
  uint32_t next_free = 0;
  uint32_t block_size = kMemoBlockSize;
};

void create_fpt(File& f);
MemoHeader read_fpt_header(const File& f);  // throws Fault(e4data)
// The text of the memo at `block`; throws Fault(e4data) when it does not fit the file.
std::string read_memo(const File& f, uint32_t block);
// Stores text; reuses `old_block` when the text still fits its blocks,
// otherwise appends at the next free block. Returns the block (0: no memo,
// for an empty text).
uint32_t write_memo(File& f, uint32_t old_block, const std::string& text);
// Blocks a memo of `len` bytes occupies.
inline uint32_t memo_blocks(uint64_t len, uint32_t block_size) {
  return uint32_t((8 + len + block_size - 1) / block_size);
}

// The memo field's 10 ASCII digits (blank: no memo). Returns false when the
// field holds something else.
bool parse_memo_ref(const char* field, int len, uint32_t* block);
void format_memo_ref(uint32_t block, char* field, int len);

}  // namespace xtable
