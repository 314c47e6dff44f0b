/*
 * Takes the board tag from an agent's name and joins it to the alias for display; one flag for the
 * whole process, shown, turns the tags on or off.
 */
#include "share/board_tag.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

bool shown = true;

bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Null counts as empty, and so does a text of blanks alone.
std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

}  // namespace

std::string board_tag_of(const char* name) {
  std::string n = trimmed(name);
  size_t at = n.rfind('@');
  // The last @ splits the name, so A@B@NYC gives NYC. An @ in front, an empty tag or one over 8
  // characters gives none.
  if (at == std::string::npos || at == 0 || n.size() - at - 1 < 1 || n.size() - at - 1 > 8) return {};
  std::string tag = n.substr(at + 1);
  for (char c : tag)
    if (!letter(c)) return {};
  return tag;
}

bool board_tags_config(const char* keyword, const char* value) {
  if (keyword == nullptr || strcasecmp(keyword, "BoardTags") != 0) return false;
  // Anything but Off shows them: the tags tell the boards' callers apart.
  shown = value == nullptr || (strcasecmp(value, "Off") != 0 && strcasecmp(value, "No") != 0);
  return true;
}

bool board_tags_shown() { return shown; }
void set_board_tags_shown(bool s) { shown = s; }

std::string alias_with_tag(const char* alias, const char* name, size_t width) {
  std::string out = trimmed(alias);
  std::string tag = shown ? board_tag_of(name) : std::string();
  // A tag is cut to the room there is, but not to fewer than 3 letters.
  size_t room = width > out.size() + 1 ? width - out.size() - 1 : 0;
  // With width 16 and a 12-character alias room is 3, so DALLAS shows as @DAL.
  if (!tag.empty() && room >= std::min<size_t>(3, tag.size())) out += "@" + tag.substr(0, room);
  if (out.size() > width) out.resize(width);
  return out;
}
