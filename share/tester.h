// The tester list: caller names set by the sysop, one "Tester NAME" line per
// tester in XYBOR.CFG, the first one the chief tester; empty by default.
#pragma once

// 2 when the kit's user_name is the first tester, 1 for any other tester, 0
// when it is not in the list. Names compare exactly (case counts).
int is_tester();
// The kit's config_custom hook: takes "Tester" lines (the rest of the line is
// the name, at most 35 characters), "BoardTags" (share/board_tag.h) and,
// without a word, the keywords of
// another program that reads the same file (the server's: the test given to
// tester_config_others); answers false for any other keyword.
bool tester_config(const char* keyword, const char* value);
// Registers the other program's keyword test, once (the program's entry
// registers the server's); a second one is a program fault (share/fault.h).
// Null takes it back: then only the game's keywords are taken.
void tester_config_others(bool (*owns)(const char* keyword));
void tester_add(const char* name);
void tester_clear();
int tester_count();
