// BBS drop files: what the BBS tells the door about the caller. The kit looks
// in the drop-file directory for DOOR32.SYS, DOOR.SYS, DORINFOn.DEF (n the
// node, in decimal or, for nodes 10 to 15, as the hex digit A to F; else
// DORINFO1.DEF), CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS and EXITINFO.BBS, names
// matched without regard to case, and reads the one the BBS wrote for this
// call: the newest by modification time. Files written within a couple of
// seconds of each other count as written together, and the order above
// decides among them. BBS software leaves the drop files of earlier calls in
// the folder, so a newest file older than the call's start by more than the
// age allowed is refused: it belongs to an earlier caller. Naming one kind
// (DropFileType) reads only that kind, whatever its age. A drop file named
// itself is read as it is. Passwords in them are skipped, never kept.
#pragma once

#include <ctime>
#include <string>

#include "platform/door/emulation.h"

namespace od {

enum class Comm { local, serial, socket };

struct DropInfo {
  std::string file;          // the name as found on disk
  std::string user_name;     // the caller's real name
  std::string alias;
  std::string location;
  std::string sysop_name;
  std::string system_name;
  int node = 0;
  int seconds_left = -1;     // -1: the file gives none
  Emulation emulation = Emulation::plain;
  Comm comm = Comm::local;   // what the file says; the kit decides the line
  int handle = -1;           // DOOR32.SYS: the inherited descriptor
  long baud = 0;
  int screen_rows = 0;       // 0: the file gives none
};


// Which drop file of a folder is read.
struct DropChoice {
  std::string kind;          // "" any; else the one kind read (a name drop_file_kind gives)
  int max_age_minutes = 5;   // a newest file older than the call by more is refused; 0 any age
  std::time_t call_start = 0;  // when the call began; 0 now
};

// Two files whose modification times lie this close are written together.
constexpr int kWrittenTogetherSeconds = 2;

// The kind a drop-file name (or a DropFileType value) stands for, in upper
// case as listed above: "DOOR32.SYS", "DOOR.SYS", "DORINFOn.DEF" (for every
// DORINFO*.DEF, "DORINFO#.DEF" included), "CHAIN.TXT", ...; "" for a name the
// kit does not read.
std::string drop_file_kind(const std::string& name);

// Finds and reads this call's drop file in dir, or reads dir itself when it
// names a drop file. false with error when none is found, when the one found
// is left from an earlier call or when it cannot be read; the error names
// the file.
bool read_drop_file(const std::string& dir, int node, DropInfo& info, std::string& error,
                    const DropChoice& choice = DropChoice{});

// Parses one drop file's contents; kind is its upper-case name.
bool parse_drop_file(const std::string& kind, const std::string& contents, DropInfo& info, std::string& error);

}  // namespace od
