// The glyphs of a zone map, one row each: the byte the `zone` table and the
// content's zone files hold, its picture (the Unicode character of that
// code-page-437 byte, as content/zones/*.txt writes it), the PC colour the
// map draws it in, whether an agent ends a step on it standing there, and
// what a step onto it does. A byte without a row is a wall drawn in blue.
//
// The zone's drawing and step check (zone/grid.cpp, zone/step.cpp), the
// world walk (share/reach.h) and xybor-data's checks of the content all read
// these rows, so a new glyph is one new row here:
//
//   {159, "\u0192", 12, false, ZONE_STEP_WALL, "lava"},   // ƒ, drawn light red
//
// Header-only: nothing here reads a table or the screen.
#pragma once

// The bytes the game's code names.
enum : unsigned char {
  GLYPH_FREE = ' ',
  GLYPH_DIAMOND = 4,
  GLYPH_QUEST_ITEM = 20,  // placed by the game, never in a layout
  GLYPH_DOOR = '/',
  GLYPH_CENTER_DOOR = '>',
  GLYPH_DROID_DOOR = '\\',
};

// What a step onto the glyph does; the zone's step check dispatches on it.
enum zone_step : unsigned char {
  ZONE_STEP_WALL,         // refused: the agent stays where it was
  ZONE_STEP_FREE,         // the agent stands on it
  ZONE_STEP_DIAMOND,      // paid (difficulty + 24) and the cell turns free; the agent stands on it
  ZONE_STEP_QUEST_ITEM,   // starts the key-quest mission while its quest runs, else walked over
  ZONE_STEP_DOOR,         // on the rim into the neighbouring zone, inside the rim into the center
  ZONE_STEP_CENTER_DOOR,  // into the center
  ZONE_STEP_DROID_DOOR,   // opens with the zone's key (share/world.h); in zone 42 Dr. Xybor's door
};

struct zone_glyph {
  unsigned char byte;
  const char* picture;  // UTF-8; nullptr for a byte without a row
  int colour;           // foreground on the zone map (the background is black)
  // The agent stands on it after the step on every day: the world walk goes
  // on from it and a teleport may set an agent down on it.
  bool walkable;
  zone_step step;
  const char* name;  // what the glyph is, for messages
};

constexpr zone_glyph zone_glyphs[] = {
    {GLYPH_FREE, " ", 15, true, ZONE_STEP_FREE, "free cell"},
    {GLYPH_DIAMOND, "\u2666", 14, true, ZONE_STEP_DIAMOND, "diamond"},
    {GLYPH_QUEST_ITEM, "\u00b6", 1, false, ZONE_STEP_QUEST_ITEM, "key-quest item"},  // drawn black on black
    {GLYPH_DOOR, "/", 14, false, ZONE_STEP_DOOR, "door"},
    {GLYPH_CENTER_DOOR, ">", 14, false, ZONE_STEP_CENTER_DOOR, "center door"},
    // Drawn in the zone's key colour once the zone has loaded.
    {GLYPH_DROID_DOOR, "\\", 1, false, ZONE_STEP_DROID_DOOR, "droid door"},
    {6, "\u2660", 2, false, ZONE_STEP_WALL, "tree"},
    {30, "\u25b2", 5, false, ZONE_STEP_WALL, "mountain"},
    {'~', "~", 9, false, ZONE_STEP_WALL, "water"},
    {179, "\u2502", 10, false, ZONE_STEP_WALL, "wall"},
    {191, "\u2510", 10, false, ZONE_STEP_WALL, "wall"},
    {192, "\u2514", 10, false, ZONE_STEP_WALL, "wall"},
    {196, "\u2500", 10, false, ZONE_STEP_WALL, "wall"},
    {217, "\u2518", 10, false, ZONE_STEP_WALL, "wall"},
    {218, "\u250c", 10, false, ZONE_STEP_WALL, "wall"},
    {222, "\u2590", 10, false, ZONE_STEP_WALL, "wall"},
    {254, "\u25a0", 10, false, ZONE_STEP_WALL, "wall"},
};

namespace zone_glyph_detail {
// Row number + 1 of each byte, 0 for a byte without a row: the walk looks
// up every cell of the world many times over.
struct byte_index {
  unsigned char row[256] = {};
};
constexpr byte_index make_index() {
  byte_index index;
  for (unsigned i = 0; i < sizeof zone_glyphs / sizeof zone_glyphs[0]; ++i)
    index.row[zone_glyphs[i].byte] = static_cast<unsigned char>(i + 1);
  return index;
}
inline constexpr byte_index kIndex = make_index();
}  // namespace zone_glyph_detail

// The row of a byte; a wall in colour 1 for a byte without one.
constexpr zone_glyph zone_glyph_of(unsigned char byte) {
  const int row = zone_glyph_detail::kIndex.row[byte];
  if (row != 0) return zone_glyphs[row - 1];
  return {byte, nullptr, 1, false, ZONE_STEP_WALL, "wall"};
}
