// The screens and text files of the game directory.
//
// Sources live in content/screens/, one per file, named after what they
// become plus ".txt": "SPARKY.ANS.txt" is compiled into SPARKY.ANS. Both
// kinds are UTF-8 with the pictures of code page 437 and become CP437
// bytes with CR LF line ends.
//  - .ANS: colour codes in backquotes, as in the game's texts ("`b y`" bright
//    yellow, "`w bl`" grey on blue), become ANSI colour sequences; the file
//    starts by clearing the screen and ends by resetting the colour.
//  - .TXT: plain text, sent to callers with or without ANSI; backquotes are
//    refused there, so that no colour code is left uncompiled.
// Every line shows at most 79 columns (no terminal wraps it); an .ANS
// screen has at most 23 lines, because the game prompts on row 23.
//
// DRMAP.ANS, the world map, is made from the zone layouts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/xybor_data/colour.h"
#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/zones.h"

namespace xybor::content {

constexpr int kScreenColumns = 79;
constexpr int kScreenRows = 23;
// The lines of one page of a text file: the door pauses after them, and the
// next page starts on a cleared screen.
constexpr int kTextPageLines = 22;

// Every screen the game shows by name; each must ship.
const std::vector<std::string>& shipped_screens();

struct Screen {
  std::string name;   // as written to the game directory, e.g. "SPARKY.ANS"
  std::string file;   // the source
  std::string bytes;  // the compiled file
};

// Compiles every source in the folder; a missing screen is a finding.
void load_screens(const std::string& dir, std::vector<Screen>& screens, Diags& diags);

// Compiles one source (exposed for tests).
bool compile_screen(const std::string& name, const std::string& file, Diags& diags, std::string& bytes);

// The world map, made from the zones.
std::string make_drmap(const World& world);

// How a zone's door toward a neighbour reads on the map.
enum class Passage { none, door, droid };
Passage passage(const World& world, int zone, Side side);

}  // namespace xybor::content
