// The numbered texts (the talk table) and the list of numbers the game
// shows.
//
// Talk files: "#" lines are comments; a line "@N" opens text N; the lines up
// to the next "@" line are its lines, in order. Empty lines at the end of a
// text only separate it from the next one and are dropped; empty lines
// inside a text are kept. Every line is at most 95 bytes once converted to
// code page 437 (colour codes count: the game shows 95 bytes). Colour codes
// are closed on their line and use only colour words; "@" is refused, since
// the door kit takes the byte after it as a colour.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"

namespace xybor::content {

struct Text {
  int number = 0;
  std::string file;
  int line = 0;                    // the "@N" line
  std::vector<std::string> lines;  // CP437
  std::vector<int> line_numbers;   // the file's line of each
};

struct TalkSet {
  std::vector<Text> texts;  // in file and line order
  std::map<int, size_t> by_number;
  const Text* find(int number) const;
};

constexpr int kTalkLineBytes = 95;

// Reads one talk file into the set; duplicate numbers are refused with the
// places of both definitions.
void load_talk_file(const std::string& path, TalkSet& talk, Diags& diags);

// content/talk.txt first, then every content/talk-*.txt in name order.
std::vector<std::string> talk_files(const std::string& content_dir);

struct NeededText {
  int number;
  int line;
};

// The list of needed numbers: numbers separated by blanks or commas, "#"
// comments.
bool load_needed(const std::string& path, std::vector<NeededText>& needed, Diags& diags);

// Every needed number must be defined.
void check_needed(const std::string& path, const std::vector<NeededText>& needed,
                  const TalkSet& talk, Diags& diags);

}  // namespace xybor::content
