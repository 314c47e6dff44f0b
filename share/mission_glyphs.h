// The glyphs of a mission map (missions, the lair and the key quests), one
// row each: the byte the `mission` table and content/missions/ hold, its
// picture (the Unicode character of that code-page-437 byte), the colours
// the map loads it in, whether an agent can stand on it at some time, and
// what a step onto it does. A byte without a row is a wall drawn in blue.
//
// The mission's step check and drawing (mission/play.cpp, mission/load.cpp),
// the proof that a map can be played (mission/route.h) and xybor-data read
// these rows, so a new glyph is one new row here:
//
//   {233, "\u0398", {12, 0}, false, MISSION_STEP_WALL, "statue"},   // Θ, drawn light red
//
// Header-only: nothing here reads a table or the screen.
#pragma once

// The bytes the game's code names.
enum : unsigned char {
  MG_PERSON = 1,     // ☺ the hostage, or Dr. Xybor in his lair
  MG_HEART = 3,      // ♥
  MG_DIAMOND = 4,    // ♦
  MG_ESCAPE = 18,    // ↕ the exit
  MG_SCUBA = 20,     // ¶ diving gear; the key in a key quest
  MG_SIZZLER = 21,   // §
  MG_FLOPPY = 22,    // ▬ the floppy disk
  MG_SQUISHU = 30,   // ▲
  MG_SQUISHD = 31,   // ▼
  MG_BOPPER = 'o',
  MG_STAR = '*',
  MG_DOOR = '/',
  MG_WATER = '~',
  MG_SPACE = ' ',
  MG_COMP2 = 176,    // ░ the computer
  MG_COMP1 = 177,    // ▒ the computer
  MG_CLUB = 224,     // α
  MG_ELECTRIC = 247, // ≈ the electric fence
};

// What a step onto the glyph does; the mission's step check dispatches on it.
enum mission_step : unsigned char {
  MISSION_STEP_WALL,      // refused
  MISSION_STEP_FREE,      // the agent stands on it
  MISSION_STEP_DIAMOND,   // paid once (75 gleckles)
  MISSION_STEP_HEART,     // a life back, once
  MISSION_STEP_ZAPPER,    // moving hazard: hits when its id is the phase (or was, crossing it)
  MISSION_STEP_SQUISHER,  // moving hazard: hits while it reaches over the cell
  MISSION_STEP_SIZZLER,   // moving hazard: hits while it burns
  MISSION_STEP_DOOR,      // opens the room its id names
  MISSION_STEP_FLOPPY,    // the floppy disk, taken once
  MISSION_STEP_COMPUTER,  // reads the disk carried
  MISSION_STEP_PERSON,    // the hostage of a mission; Dr. Xybor, captured, elsewhere
  MISSION_STEP_ESCAPE,    // the exit: the rescue with the disk read; closed before in the lair and a quest
  MISSION_STEP_LETTER,    // a letter of the bonus word
  MISSION_STEP_WATER,     // walked only with the diving gear
  MISSION_STEP_SCUBA,     // the diving gear; the key of a key quest
  MISSION_STEP_FENCE,     // the electric fence: a hit, and the agent stays
};

// Colours of a glyph when a map loads: foreground, and background (8 makes
// the glyph flash).
struct glyph_colour {
  int foreground, background;
};

struct mission_glyph {
  unsigned char byte;
  const char* picture;  // UTF-8; nullptr for a byte without a row
  glyph_colour colour;  // the key quest's key takes the key's colour instead
  // An agent can stand on it at some time (the fence and walls never; the
  // water with the gear, a hazard between its hits, the exit once open).
  bool walkable;
  mission_step step;
  const char* name;  // what the glyph is, for messages
};

constexpr mission_glyph mission_glyphs[] = {
    {MG_SPACE, " ", {15, 0}, true, MISSION_STEP_FREE, "floor"},
    {MG_PERSON, "\u263a", {2, 0}, true, MISSION_STEP_PERSON, "person"},
    {MG_HEART, "\u2665", {4, 0}, true, MISSION_STEP_HEART, "heart"},
    {MG_DIAMOND, "\u2666", {5, 0}, true, MISSION_STEP_DIAMOND, "diamond"},
    {MG_ESCAPE, "\u2195", {15, 0}, true, MISSION_STEP_ESCAPE, "exit"},
    {MG_SCUBA, "\u00b6", {7, 0}, true, MISSION_STEP_SCUBA, "diving gear"},
    {MG_SIZZLER, "\u00a7", {14, 0}, true, MISSION_STEP_SIZZLER, "sizzler"},
    {MG_FLOPPY, "\u25ac", {14, 0}, true, MISSION_STEP_FLOPPY, "floppy disk"},
    {MG_SQUISHU, "\u25b2", {4, 8}, true, MISSION_STEP_SQUISHER, "squisher"},
    {MG_SQUISHD, "\u25bc", {4, 8}, true, MISSION_STEP_SQUISHER, "squisher"},
    {MG_BOPPER, "o", {4, 0}, true, MISSION_STEP_ZAPPER, "bopper"},
    {MG_STAR, "*", {2, 0}, true, MISSION_STEP_ZAPPER, "star"},
    {MG_CLUB, "\u03b1", {2, 0}, true, MISSION_STEP_ZAPPER, "club"},
    {MG_DOOR, "/", {14, 0}, true, MISSION_STEP_DOOR, "door"},
    {MG_WATER, "~", {9, 0}, true, MISSION_STEP_WATER, "water"},
    {MG_COMP1, "\u2592", {15, 8}, true, MISSION_STEP_COMPUTER, "computer"},
    {MG_COMP2, "\u2591", {15, 8}, true, MISSION_STEP_COMPUTER, "computer"},
    {'Z', "Z", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {'A', "A", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {'P', "P", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {'E', "E", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {'R', "R", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {'S', "S", {3, 0}, true, MISSION_STEP_LETTER, "letter"},
    {MG_ELECTRIC, "\u2248", {4, 8}, false, MISSION_STEP_FENCE, "electric fence"},
    {6, "\u2660", {10, 0}, false, MISSION_STEP_WALL, "tree"},
    {'#', "#", {2, 2}, false, MISSION_STEP_WALL, "wall"},
    {179, "\u2502", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {185, "\u2563", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {186, "\u2551", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {187, "\u2557", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {188, "\u255d", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {191, "\u2510", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {192, "\u2514", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {196, "\u2500", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {200, "\u255a", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {201, "\u2554", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {202, "\u2569", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {203, "\u2566", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {204, "\u2560", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {205, "\u2550", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {209, "\u2564", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {217, "\u2518", {13, 0}, false, MISSION_STEP_WALL, "wall"},
    {218, "\u250c", {13, 0}, false, MISSION_STEP_WALL, "wall"},
};

namespace mission_glyph_detail {
// Row number + 1 of each byte, 0 for a byte without a row: the proof of a
// map looks up every cell many times over.
struct byte_index {
  unsigned char row[256] = {};
};
constexpr byte_index make_index() {
  byte_index index;
  for (unsigned i = 0; i < sizeof mission_glyphs / sizeof mission_glyphs[0]; ++i)
    index.row[mission_glyphs[i].byte] = static_cast<unsigned char>(i + 1);
  return index;
}
inline constexpr byte_index kIndex = make_index();
}  // namespace mission_glyph_detail

// The row of a byte; a wall in colour 1 for a byte without one.
constexpr mission_glyph mission_glyph_of(unsigned char byte) {
  const int row = mission_glyph_detail::kIndex.row[byte];
  if (row != 0) return mission_glyphs[row - 1];
  return {byte, nullptr, {1, 0}, false, MISSION_STEP_WALL, "wall"};
}
