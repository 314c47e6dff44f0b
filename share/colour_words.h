// The colour words of the game's texts ("`b y`" is bright yellow), in the
// door kit's order of twelve: black, blue, green, cyan, red, magenta,
// yellow, white, brown, grey, bright, flashing (platform/door/colour.h).
// The game hands them to the kit at start (colornames()); xybor-data checks
// the texts against the same list. Header-only.
#pragma once

inline constexpr const char* colour_words[12] = {"BK", "BL", "G", "C", "R", "M",
                                                 "Y",  "W",  "BR", "GY", "B", "F"};
