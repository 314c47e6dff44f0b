// Callers sent by other boards play under the name NAME@TAG (the name
// their board gave them and the board's tag of 1 to 8 letters). The tag is
// shown beside such an agent's alias where the agents are listed, unless
// the sysop's "BoardTags Off" in XYBOR.CFG hides it.
#pragma once

#include <string>

// The board's tag in an agent's name, or "" when the name is not of the
// form NAME@TAG.
std::string board_tag_of(const char* name);
// The kit's config_custom hook for "BoardTags On|Off"; false for any other
// keyword.
bool board_tags_config(const char* keyword, const char* value);
bool board_tags_shown();
void set_board_tags_shown(bool shown);
// alias, then "@TAG" when name carries a tag and tags are shown, the tag
// cut to fit width characters (the alias alone where not 3 letters of it fit).
std::string alias_with_tag(const char* alias, const char* name, size_t width);
