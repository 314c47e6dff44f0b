// The kit's configuration file (XYBOR.CFG or the file the program names):
// one "Keyword value" per line, keywords without regard to case, ";" starts
// a comment. A missing file means every default. A value that cannot be
// used gives a message naming the file and line, and the default stays.
#pragma once

#include <cstddef>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace od {

struct Config {
  int node = 0;                    // 0: from the command line or drop file
  std::string bbs_dir;             // drop-file directory when the program names none
  std::string door_dir;            // where a relative log file name lives
  std::string log_file = "DOOR.LOG";
  bool log_enabled = true;
  std::string sysop_name;          // overrides the drop file's
  std::string system_name;
  std::string serial_port;         // a device: the remote line is that serial port
  std::string sysop_console;       // the sysop's terminal while a caller plays; "" none
  long locked_bps = 0;             // serial speed; 0 the drop file's
  int inactivity = 300;            // seconds; 0 off
  int max_door_time = 0;           // minutes a call may stay in the door; 0 no cap
  bool local_mode = false;
  bool remote_utf8 = false;
  bool status_line = true;
  int time_warning = 5;            // minutes left when the caller is warned
  std::string drop_file_type;      // the one drop-file kind read (drop_file_kind's name); "" any
  int drop_file_max_age = 5;       // minutes a folder's drop file may be older than the call; 0 any age

  bool operator==(const Config&) const = default;
};

// Every keyword the kit reads, spelled as the file's own documentation
// spells it. The reader takes these and no others.
std::span<const char* const> config_keywords();

// Hands a keyword the kit does not know to the program; false: nobody knows it.
using ConfigCustom = bool (*)(const char* keyword, const char* value);

// Reads the file into config; returns false when it does not exist. Problems
// are appended to messages, each naming the file and line: the first
// kConfigMessagesMax of a file, then one line that counts the rest, so a
// damaged file cannot flood the log on every call.
bool read_config(const std::string& path, Config& config, ConfigCustom custom, std::vector<std::string>& messages);
// The same for a file's text already open; `name` is what messages call it.
void read_config_text(const std::string& name, std::istream& in, Config& config, ConfigCustom custom,
                      std::vector<std::string>& messages);

constexpr size_t kConfigMessagesMax = 5;

// One line of a configuration file: everything from ';' on is a comment,
// the keyword runs to the first blank or tab, the value is the rest; both
// without the blanks, tabs and line ends around them. A blank or comment
// line has an empty keyword. Whoever reads XYBOR.CFG splits its lines so.
struct ConfigLine {
  std::string keyword;
  std::string value;
};
ConfigLine split_config_line(const std::string& line);
// A keyword or value of such a line is the word `name`: compared whole
// (a NUL inside does not end it) and without regard to case.
bool config_word_is(const std::string& word, const char* name);

// Applies one keyword; false when unknown. error is set for a bad value.
bool apply_config_keyword(Config& config, const std::string& keyword, const std::string& value, std::string& error);

}  // namespace od
