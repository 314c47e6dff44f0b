// The binding's own structures behind the opaque handles of d4.h. Shared by
// the binding's source files only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/table/d4.h"
#include "platform/table/lock.h"
#include "platform/table/read_ahead.h"
#include "platform/table/table.h"

struct FIELD4 {
  DATA4* data = nullptr;
  int index = 0;  // in the table's layout
  // The field's place in the record and its type, as the layout has them.
  int offset = 0, len = 0;
  char type = 'C';
  // f4long's last answer, for a field of at most 8 bytes at least 8 bytes
  // into the record: the 8 bytes that end with the field (only the field's
  // own kept, by `mask`) and their value. A walk over records that mostly
  // hold the same number reads it once.
  uint64_t mask = 0, last_bytes = 0;
  long last_value = 0;
  bool has_last = false;
  std::string text;  // f4str's buffer
  std::string memo;  // f4memo_str's buffer
};

struct TAG4 {
  DATA4* data = nullptr;
  xtable::Tag* tag = nullptr;
};

struct DATA4 {
  CODE4* code = nullptr;
  std::string alias;
  std::unique_ptr<xtable::Table> table;
  std::vector<uint8_t> rec;  // the current record
  // A walk's step inside its block leaves the current record where it is
  // in the block: it is read there, and copied into rec before anything
  // else (own_record in d4.cpp).
  const uint8_t* rec_at = nullptr;
  std::vector<std::unique_ptr<FIELD4>> fields;
  std::vector<std::unique_ptr<TAG4>> tags;
  TAG4* selected = nullptr;
  uint32_t recno = 0;  // 0 before the first move
  bool eof = true, bof = true;
  bool changed = false;    // the buffer differs from the file
  // The current record as it was read or last written: a change that gives
  // the same bytes back writes nothing.
  std::vector<uint8_t> loaded;
  bool loaded_ahead = false;  // a block walk's record: the block holds it as read
  bool appending = false;  // between d4append_start and d4append
  xtable::MemoTexts memos;  // memo texts assigned and not yet stored
  xtable::Cursor cursor;    // the current record's place in the selected tag
  bool cursor_synced = false;
  // A read-only table walked forward in record order is read a block of
  // records at a time; the block serves only that walk (any other move drops it).
  std::vector<uint8_t> ahead;
  uint32_t ahead_first = 0, ahead_count = 0;
  xtable::ScopedLock append_lock;  // taken by d4lock_append, given back by d4unlock
  // d4go_whole: each record as it was last taken whole, by record number.
  std::unordered_map<uint32_t, std::vector<uint8_t>> taken_whole;
  // d4read_ahead: records read before d4go_whole asks for them, by record
  // number; each serves one d4go_whole, and any other read of the table
  // drops them all. `whole` when two reads agreed on them already, or this
  // program wrote them.
  struct AheadRecord {
    std::vector<uint8_t> bytes;
    bool whole = false;
  };
  std::unordered_map<uint32_t, AheadRecord> read_ahead;
  // A long walk over a table open exclusively: the blocks after its own,
  // read meanwhile. Last: it goes before the table whose file it reads.
  std::unique_ptr<xtable::ReadAhead> blocks_ahead;
  // d4hold: a change of a record kept aside while the table moves, written
  // by the next d4flush; recno 0 when none is held.
  struct HeldChange {
    uint32_t recno = 0;
    std::vector<uint8_t> bytes;
    xtable::MemoTexts memos;
  };
  HeldChange held;
};

struct CODE4_ENGINE {
  std::vector<DATA4*> open;
  std::string last_error;
};

// Records an error on the code block (error_code and the text for
// e4text_last) and returns the code.
int d4_error(CODE4* code, int error, const std::string& message);
