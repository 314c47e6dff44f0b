// The conversation board of the lounge: one-line remarks in the shared
// `chat` table, in record order, oldest first. Adding a line drops the
// oldest, so the board always holds as many entries as it shipped with.
#pragma once

#include "platform/table/d4.h"

constexpr int kBoardLine = 65;
// The screen has room for ten entries (two rows each).
constexpr int kBoardRoom = 10;

extern DATA4* chattable;
extern FIELD4 *c_who, *c_chat;

void openchat();
void closechat();
// The board screen (the lounge's "A"); ends with redraw().
void chat_read();
// Reads one new line and stores it.
void chat_leave();
// Appends `line` from `who` and drops the oldest live entry, both under the
// table's append lock so that boards written by several nodes at once keep
// their size. The table is open.
void board_add(const char* who, const char* line);
