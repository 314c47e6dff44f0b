/*
 * Draws maps in memory and copies them into tables that already exist, one character per record in
 * row order, so that cell index k lands in record k + 1. Both layout writers turn the cell vectors
 * into strings and hand them to write_columns, which opens, fills and closes the table within the
 * call. The deletion helper and the status line share no state with the layouts.
 */
#include "tests/zone/world.h"

#include <cstdio>

#include "platform/table/d4.h"

namespace world {

Layout::Layout(int r, int c, unsigned char fill, char room_code)
    : rows(r), cols(c), glyph(static_cast<size_t>(r * c), fill),
      room(static_cast<size_t>(r * c), room_code) {}

// Positions start at 1: in a layout 54 columns wide, row 2, column 3 is index 1 * 54 + 2 = 56.
void Layout::put(int row, int col, unsigned char g) { glyph[cell(row, col)] = g; }
void Layout::put_room(int row, int col, char code) { room[cell(row, col)] = code; }
void Layout::fill_room(int top, int left, int bottom, int right, char code) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) put_room(r, c, code);
}
unsigned char Layout::at(int row, int col) const { return glyph[cell(row, col)]; }

Layout open_zone() {
  Layout z(16, 54, ' ');
  for (int c = 1; c <= 54; ++c) {
    z.put(1, c, 0xC4);
    z.put(16, c, 0xC4);
  }
  // Runs after the top and bottom rows, so the four corners end up as 0xB3.
  for (int r = 1; r <= 16; ++r) {
    z.put(r, 1, 0xB3);
    z.put(r, 54, 0xB3);
  }
  return z;
}

namespace {

// Writes one character per record into the named fields, from record 1.
bool write_columns(const std::string& table, const std::vector<std::pair<std::string, std::string>>& columns) {
  CODE4 code;
  d4init(&code);
  code.read_only = 0;
  code.access_mode = OPEN4DENY_NONE;
  DATA4* data = d4open(&code, table.c_str());
  bool ok = data != nullptr && code.error_code >= 0;
  if (ok) {
    std::vector<FIELD4*> fields;
    for (const auto& [name, values] : columns) {
      FIELD4* f = d4field(data, name.c_str());
      // One missing field clears ok, which keeps the loop below from writing any record at all.
      if (!f) ok = false;
      fields.push_back(f);
    }
    d4top(data);
    // The walk ends at the last record and appends none. Records beyond the end of a column's text
    // keep their value in that field.
    for (size_t k = 0; ok && !d4eof(data); ++k) {
      for (size_t i = 0; i < columns.size(); ++i) {
        if (k >= columns[i].second.size()) continue;
        const char text[2] = {columns[i].second[k], '\0'};
        f4assign(fields[i], text);
      }
      d4skip(data, 1);
    }
    d4close(data);
  }
  d4init_undo(&code);
  return ok;
}

}  // namespace

bool write_zone(const game_fixture::GameDir& dir, int zone, const Layout& layout) {
  const std::string glyphs(layout.glyph.begin(), layout.glyph.end());
  return write_columns(dir.file("zone"), {{"zone" + std::to_string(zone), glyphs}});
}

bool write_center(const game_fixture::GameDir& dir, const Layout& layout) {
  const std::string glyphs(layout.glyph.begin(), layout.glyph.end());
  const std::string rooms(layout.room.begin(), layout.room.end());
  return write_columns(dir.file("mission"), {{"mitem0", glyphs}, {"mroom_id0", rooms}});
}

bool mark_deleted(const game_fixture::GameDir& dir, const std::string& name) {
  CODE4 code;
  d4init(&code);
  code.read_only = 0;
  DATA4* data = d4open(&code, dir.file("players").c_str());
  bool found = false;
  if (data != nullptr && code.error_code >= 0) {
    FIELD4* p_name = d4field(data, "p_name");
    // No tag: the walk follows record order and does not depend on an index.
    d4tag_select(data, nullptr);
    for (d4top(data); p_name && !d4eof(data); d4skip(data, 1)) {
      std::string stored = f4str(p_name);
      // Fields come back padded with blanks to their full width. For an all-blank name the search
      // gives npos, and npos + 1 is 0, so the whole string goes.
      stored.erase(stored.find_last_not_of(' ') + 1);
      if (stored == name) {
        d4delete(data);
        found = true;
        break;
      }
    }
    d4close(data);
  }
  d4init_undo(&code);
  return found;
}

std::string danger_line(int zone, int level) {
  char line[40];
  // Zone 5 at level 7 ends the line in "  5/ 7".
  std::snprintf(line, sizeof line, "Map/Danger:     %3d/%2d", zone, level);
  return line;
}

}  // namespace world
