// Putting a new release in place in the game directory while keeping the
// game's state.
//
// The release archive (GAME.ZIP, GAME.ARJ or GAME.RAR) is unpacked into a
// staging folder inside the game directory and checked first: it must hold
// the new program (ixybor), the list of the game directory (XYBOR.LST) and
// every file that list names. Only then are the old program, the old screens
// (*.TXT, *.ANS) and the files the release brings moved aside and the new
// ones renamed in. The agents, messages, destroyers roll and maintenance
// table (PLAYERS, MESSAGE, DESTROYS, MAINT with their CDX and FPT files) are
// kept; the release's fresh copies of them are used only where the game
// directory has none. Files the release does not bring (XYBOR.CFG,
// DOOR.LOG, ...) stay as they are.
//
// Nothing happens while the directory is in use: a node in play (its byte
// of NODES.LCK locked) or a table that another program holds open is told,
// naming the node or the table, and the upgrade is refused. While it runs
// it holds all of NODES.LCK, so that no call starts.
//
// Every failure (no archive, an archiver that fails, a full disk, a game
// directory that cannot be written, an archive that lacks a file) is told
// with the file at fault and leaves the game directory as it was.
#pragma once

#include <filesystem>

namespace installer {

// Upgrades the game directory `dir`; true when the new release is in place.
bool upgrade(const std::filesystem::path& dir);

}  // namespace installer
