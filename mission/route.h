// The proof that a mission map can be played to its end: the layout is whole
// (every glyph a picture, the outer ring closed, rooms joined only by their
// doors, every hazard's id one the phase clock knows) and, from the start,
// the agent can reach the floppy disk, then the computer, then the exit (a
// mission), or the key (a key quest) or Dr. Xybor (the lair), which may lie
// behind an exit that opens once the disk is read, by the game's own
// step rules without a single hit, whatever the phase clock shows on the
// way. xybor-data refuses a shipped layout that fails; the game refuses a
// table record that fails when it loads the map.
#pragma once

#include <cstdio>
#include <deque>
#include <vector>

#include "mission/rules.h"

struct route_map {
  int module = MAP_MISSION;    // 3, 6 or 9: what the goal is and where the agent starts
  const unsigned char* glyph;  // geometry_of(module).cells bytes each
  const unsigned char* room;
  const unsigned char* item;
};

struct route_fault {
  int cell = -1;        // the cell at fault, -1 for the map as a whole
  char what[160] = "";  // what is wrong, for the sysop
};

namespace route_detail {

inline bool set_fault(route_fault& f, int cell, const char* what) {
  f.cell = cell;
  std::snprintf(f.what, sizeof f.what, "%s", what);
  return false;
}

// Cells the agent can stand on at some time (the rest are walls, the fence
// and the exit of a lair or key quest before the disk is read).
inline bool open_ground(unsigned char g) { return mission_glyph_of(g).walkable; }

// The hazard of cell c hurts an agent stepping onto it at `phase`, the
// clock having shown `before` (a zapper that just left the cell still hurts
// an agent crossing its way, so the proof avoids both).
inline bool hurts(unsigned char g, int id, int phase, int before) {
  if (is_zapper(g)) return zapper_at(id, phase) || zapper_at(id, before);
  if (is_squisher(g)) return squisher_out(id, phase);
  if (g == MG_SIZZLER) return sizzler_on(id, phase);
  return false;
}

}  // namespace route_detail

// True when the map can be played to its end; otherwise the first fault.
inline bool check_route(const route_map& m, route_fault& fault) {
  using namespace route_detail;
  const map_geometry geo = geometry_of(m.module);
  const int cols = geo.length, rows = geo.rows, cells = geo.cells;
  const bool lair = m.module == MAP_LAIR, keyquest = m.module == MAP_KEYQUEST;
  const int start = lair ? (geo.start_row - geo.startrow) * cols + (geo.start_col - geo.startcol) - 1
                         : kEntranceCell;
  char text[160];

  bool has_floppy = false, has_computer = false, has_exit = false, has_goal = false;
  int letters[6] = {0, 0, 0, 0, 0, 0};  // Z A P E R S
  for (int c = 0; c < cells; ++c) {
    const unsigned char g = m.glyph[c], room = m.room[c], id = m.item[c];
    const int r = c / cols, col = c % cols;
    if (is_terminal_control(g))
      return set_fault(fault, c, "a glyph that terminals take as a control code, not a picture");
    const bool ring = r == 0 || r == rows - 1 || col == 0 || col == cols - 1;
    if (ring && open_ground(g) && !(c == start && !lair))
      return set_fault(fault, c, "the map's outer ring must be wall: an agent could walk off the map here");
    if (!open_ground(g)) continue;
    if (room < '0' || room > '9')
      return set_fault(fault, c, "every cell an agent can stand on belongs to a room 0 to 9");
    if (is_moving(g) && (id < '0' || id > '5'))
      return set_fault(fault, c, "a moving hazard needs an id from 0 to 5 (its place in the phase clock)");
    if (g == MG_SIZZLER && !(id == '2' || id == '3' || id == '5'))
      return set_fault(fault, c, "a sizzler's id must be 2, 3 or 5; any other never burns and never shows");
    if (g == MG_DOOR && (id < '0' || id > '9'))
      return set_fault(fault, c, "a door's id must be the room (0 to 9) it opens");
    if (keyquest && g == MG_PERSON)
      return set_fault(fault, c, "a person in a key quest would be taken for Dr. Xybor");
    for (int l = 0; l < 6; ++l) letters[l] += g == static_cast<unsigned char>("ZAPERS"[l]);
    has_floppy |= g == MG_FLOPPY;
    has_computer |= is_computer(g);
    has_exit |= g == MG_ESCAPE;
    has_goal |= keyquest ? g == MG_SCUBA : g == MG_PERSON;
  }
  const bool no_word = letters[0] + letters[1] + letters[2] + letters[3] + letters[4] + letters[5] == 0;
  const bool whole_word = letters[0] == 1 && letters[1] == 1 && letters[2] == 2 && letters[3] == 1 &&
                          letters[4] == 1 && letters[5] == 1;
  if (!no_word && !whole_word)
    return set_fault(fault, -1, "the bonus word's letters are Z, A, P, P, E, R and S, each once (P twice), or none");
  if (!open_ground(m.glyph[start]) || is_moving(m.glyph[start]) || m.room[start] != '0')
    return set_fault(fault, start, "the agent's first square must be open floor of room 0");
  if (!lair && !keyquest && !(has_floppy && has_computer && has_exit))
    return set_fault(fault, -1, "a mission needs a floppy disk, a computer and an exit");
  if (!has_goal)
    return set_fault(fault, -1, keyquest ? "a key quest needs its key (¶)" : "the map needs its person (☺)");

  // Rooms meet only at their doors: two neighbouring cells of different
  // rooms must have a door between them that opens one of the two.
  for (int c = 0; c < cells; ++c) {
    if (!open_ground(m.glyph[c])) continue;
    const int nb[2] = {c % cols + 1 < cols ? c + 1 : -1, c + cols < cells ? c + cols : -1};
    for (int n : nb) {
      if (n < 0 || !open_ground(m.glyph[n]) || m.room[n] == m.room[c]) continue;
      auto opens = [&](int d, int other) {
        return m.glyph[d] == MG_DOOR && (m.item[d] == m.room[other] || m.item[d] == m.room[d]);
      };
      if (!opens(c, n) && !opens(n, c))
        return set_fault(fault, n, "two rooms meet here without a door between them");
    }
  }
  for (int c = 0; c < cells; ++c) {
    if (m.glyph[c] != MG_DOOR) continue;
    bool found = false;
    for (int d = 0; d < cells && !found; ++d) found = m.room[d] == m.item[c] && d != c;
    if (!found) return set_fault(fault, c, "this door opens a room that has no cells");
  }

  // The walk: (cell, clock tick 0..9, disk 0 none 1 carried 2 read, gear).
  const int states = cells * 10 * 3 * 2;
  std::vector<char> seen(static_cast<size_t>(states), 0);
  auto index = [&](int c, int t, int disk, int gear) { return ((c * 10 + t) * 3 + disk) * 2 + gear; };
  std::deque<int> queue;
  int best_disk = 0;
  bool won = false;
  auto enter = [&](int c, int t, int disk, int gear, int before_phase) {
    if (c < 0 || c >= cells) return;
    const unsigned char g = m.glyph[c];
    const int id = item_number(m.item[c]);
    if (!open_ground(g)) return;
    if (g == MG_WATER && !gear) return;
    if (g == MG_ESCAPE && !lair && !keyquest && disk == 2) won = true;
    if (g == MG_ESCAPE && (lair || keyquest) && disk != 2) return;
    if (hurts(g, id, phase_at(t), before_phase)) return;
    if (g == MG_FLOPPY && disk == 0) disk = 1;
    if (is_computer(g) && disk == 1) disk = 2;
    if (g == MG_SCUBA && !keyquest) gear = 1;
    if (disk > best_disk) best_disk = disk;
    if ((keyquest && g == MG_SCUBA) || (lair && g == MG_PERSON)) won = true;
    const int s = index(c, t, disk, gear);
    if (!seen[s]) {
      seen[s] = 1;
      queue.push_back(s);
    }
  };
  if (lair) {
    seen[index(start, 0, 0, 0)] = 1;
    queue.push_back(index(start, 0, 0, 0));
  } else {
    enter(start, 1, 0, 0, phase_at(0));
  }
  while (!queue.empty() && !won) {
    const int s = queue.front();
    queue.pop_front();
    const int gear = s % 2, disk = (s / 2) % 3, t = (s / 6) % 10, c = s / 60;
    const int next = (t + 1) % 10, before = phase_at(t);
    enter(c, next, disk, gear, before);  // standing still
    const int col = c % cols;
    enter(c - cols, next, disk, gear, before);
    enter(c + cols, next, disk, gear, before);
    if (col > 0) enter(c - 1, next, disk, gear, before);
    if (col < cols - 1) enter(c + 1, next, disk, gear, before);
  }
  if (won) return true;
  const unsigned char want = lair ? MG_PERSON : keyquest ? MG_SCUBA : best_disk == 0 ? MG_FLOPPY
                                                                   : best_disk == 1 ? MG_COMP1 : MG_ESCAPE;
  int at = -1;
  for (int c = 0; c < cells && at < 0; ++c)
    if (m.glyph[c] == want || (want == MG_COMP1 && is_computer(m.glyph[c]))) at = c;
  const char* what = lair ? "Dr. Xybor" : keyquest ? "the key" : best_disk == 0 ? "the floppy disk"
                                                   : best_disk == 1 ? "the computer, with the disk,"
                                                                    : "the exit, with the disk read,";
  std::snprintf(text, sizeof text, "%s cannot be reached from the start without a hit", what);
  return set_fault(fault, at, text);
}
