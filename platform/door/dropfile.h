// BBS drop files: what the BBS tells the door about the caller. The kit looks
// in the drop-file directory for DOOR32.SYS, DOOR.SYS, DORINFOn.DEF (n the
// node, then DORINFO1.DEF), CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS and
// EXITINFO.BBS, in that order, names matched without regard to case, and
// reads the first one found. Passwords in them are skipped, never kept.
#pragma once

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


// Finds and reads the first drop file in dir, or reads dir itself when it
// names a drop file. false with error when none is found or the one found
// cannot be read.
bool read_drop_file(const std::string& dir, int node, DropInfo& info, std::string& error);

// Parses one drop file's contents; kind is its upper-case name.
bool parse_drop_file(const std::string& kind, const std::string& contents, DropInfo& info, std::string& error);

}  // namespace od
