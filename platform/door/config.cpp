/*
 * Turns the text of a configuration file into fields of a Config and a short list of messages.
 * read_config opens the file and read_config_text walks its lines: each is split into keyword and
 * value, offered to apply_config_keyword, and, when that does not know the word, to the program's
 * callback. A bad value leaves its field as it was, so a caller passes a Config already holding
 * the defaults. Lines are applied in order, so of two good lines with the same keyword the later
 * one wins.
 */
#include "platform/door/config.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <type_traits>

#include "platform/door/dropfile.h"
#include "platform/door/trim.h"

namespace od {

namespace {

bool is(const std::string& a, const char* b) { return config_word_is(a, b); }

// Takes the whole string or nothing: "12x" stops strtol at the x and fails. out is written only on
// success, so the caller's value survives a bad one.
bool parse_long(const std::string& value, long lo, long hi, long& out) {
  if (value.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success; a stale error would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (errno || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// A value or keyword quoted in a message, cut so a runaway line cannot make
// every call write a runaway log line.
std::string quoted(const std::string& text) {
  // A text of 50 characters shows its first 40, three dots and "(50 characters)".
  constexpr size_t kShown = 40;
  if (text.size() <= kShown) return "\"" + text + "\"";
  return "\"" + text.substr(0, kShown) + "...\" (" + std::to_string(text.size()) + " characters)";
}

// Writes out only when a word matches; callers rely on the old value staying for their messages.
bool parse_bool(const std::string& value, bool& out) {
  for (const char* t : {"yes", "on", "true", "1"})
    if (is(value, t)) return out = true, true;
  for (const char* f : {"no", "off", "false", "0"})
    if (is(value, f)) return out = false, true;
  return false;
}

// The keywords apply_config_keyword reads; one not listed here is not read.
const char* const kKeywords[] = {"Node",           "BBSDir",    "DoorDir",           "LogFileName",
                                 "DisableLogging", "SysopName", "SystemName",        "SerialPort",
                                 "SysopConsole",   "LockedBPS", "InactivityTimeout", "MaximumDoorTime",
                                 "TimeWarning",    "LocalMode", "StatusLine",        "RemoteCharset",
                                 "DropFileType",   "MaximumDropFileAge"};

bool listed(const std::string& keyword) {
  for (const char* k : kKeywords)
    if (is(keyword, k)) return true;
  return false;
}

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const char* const> config_keywords() { return kKeywords; }

// strcasecmp stops at a NUL, so without the length test a word of "Node", a NUL and more bytes
// would equal "Node".
bool config_word_is(const std::string& word, const char* name) {
  return word.size() == std::strlen(name) && strcasecmp(word.c_str(), name) == 0;
}

// "Node 3 ; main" is cut at the semicolon, trimmed to "Node 3" and split into "Node" and "3". A
// keyword standing alone gets an empty value.
ConfigLine split_config_line(const std::string& line) {
  const std::string body = trim(line.substr(0, line.find(';')));
  const size_t gap = body.find_first_of(" \t");
  if (gap == std::string::npos) return {body, ""};
  return {body.substr(0, gap), trim(body.substr(gap))};
}

// The result says whether the keyword is known, not whether its value was good: a known keyword
// with a bad value returns true and sets error. error is not cleared here, so it must come in
// empty.
bool apply_config_keyword(Config& config, const std::string& keyword, const std::string& value, std::string& error) {
  long n = 0;
  // The cast to the field's own type lets one lambda fill both int and long fields; lo and hi must
  // fit that type.
  auto number = [&](long lo, long hi, auto& field, const char* what) {
    if (parse_long(value, lo, hi, n))
      field = static_cast<std::remove_reference_t<decltype(field)>>(n);
    else
      error = keyword + " needs " + what + ", not " + quoted(value) + "; using " + std::to_string(field);
  };
  auto flag = [&](bool& field) {
    if (!parse_bool(value, field))
      error = keyword + " needs Yes or No, not " + quoted(value) + "; using " + (field ? "Yes" : "No");
  };
  // This test comes before the chain, so a new branch below has no effect until its keyword is
  // also in kKeywords.
  if (!listed(keyword)) return false;
  if (is(keyword, "Node")) {
    number(0, 65535, config.node, "a node number");
  } else if (is(keyword, "BBSDir")) {
    config.bbs_dir = value;
  } else if (is(keyword, "DoorDir")) {
    config.door_dir = value;
  } else if (is(keyword, "LogFileName")) {
    if (value.empty())
      error = "LogFileName needs a file name; using " + quoted(config.log_file);
    else
      config.log_file = value;
  } else if (is(keyword, "DisableLogging")) {
    // The bare keyword counts as Yes. The setting is stored inverted, as log_enabled.
    bool off = !config.log_enabled;
    if (value.empty())
      config.log_enabled = false;
    else if (parse_bool(value, off))
      config.log_enabled = !off;
    else
      error = "DisableLogging needs Yes or No, not " + quoted(value);
  } else if (is(keyword, "SysopName")) {
    // Cut to 39 bytes without a message.
    config.sysop_name = value.substr(0, 39);
  } else if (is(keyword, "SystemName")) {
    config.system_name = value.substr(0, 39);
  } else if (is(keyword, "SerialPort")) {
    config.serial_port = value;
  } else if (is(keyword, "SysopConsole")) {
    config.sysop_console = value;
  } else if (is(keyword, "LockedBPS")) {
    number(0, 4000000, config.locked_bps, "a speed in bits a second");
  } else if (is(keyword, "InactivityTimeout")) {
    number(0, 86400, config.inactivity, "a number of seconds");
  } else if (is(keyword, "MaximumDoorTime")) {
    number(0, 1440, config.max_door_time, "a number of minutes");
  } else if (is(keyword, "TimeWarning")) {
    number(0, 60, config.time_warning, "a number of minutes");
  } else if (is(keyword, "MaximumDropFileAge")) {
    number(0, 1440, config.drop_file_max_age, "a number of minutes");
  } else if (is(keyword, "DropFileType")) {
    // Stores the canonical name, so "door.sys" becomes "DOOR.SYS" and "dorinfo2.def" becomes
    // "DORINFOn.DEF".
    std::string kind = drop_file_kind(value);
    if (is(value, "Any"))
      config.drop_file_type.clear();
    else if (!kind.empty())
      config.drop_file_type = kind;
    else
      error = "DropFileType needs DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, "
              "EXITINFO.BBS or Any, not " + quoted(value) + "; using " +
              (config.drop_file_type.empty() ? std::string("Any") : config.drop_file_type);
  } else if (is(keyword, "LocalMode")) {
    flag(config.local_mode);
  } else if (is(keyword, "StatusLine")) {
    flag(config.status_line);
  } else if (is(keyword, "RemoteCharset")) {
    if (is(value, "UTF-8") || is(value, "UTF8"))
      config.remote_utf8 = true;
    else if (is(value, "CP437") || is(value, "IBM437") || is(value, "437"))
      config.remote_utf8 = false;
    else
      error = "RemoteCharset needs CP437 or UTF-8, not " + quoted(value) + "; using " +
              (config.remote_utf8 ? "UTF-8" : "CP437");
  } else {
    return false;
  }
  return true;
}

// False means the file could not be opened; config and messages are then untouched. Bad lines
// still give true.
bool read_config(const std::string& path, Config& config, ConfigCustom custom, std::vector<std::string>& messages) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  read_config_text(path, in, config, custom, messages);
  return true;
}

void read_config_text(const std::string& name, std::istream& in, Config& config, ConfigCustom custom,
                      std::vector<std::string>& messages) {
  std::string line;
  // Counts blank and comment lines too, so messages match the line numbers of an editor.
  int number = 0;
  // Counted apart from messages.size(), since the vector may already hold entries from elsewhere.
  size_t reported = 0;
  long unused = 0;  // bad lines past the ones reported
  auto report = [&](const std::string& text) {
    if (reported < kConfigMessagesMax) {
      messages.push_back(name + " line " + std::to_string(number) + ": " + text);
      ++reported;
    } else {
      ++unused;
    }
  };
  while (std::getline(in, line)) {
    ++number;
    auto [keyword, value] = split_config_line(line);
    if (keyword.empty()) continue;
    std::string error;
    // The program's keywords arrive as C strings: a NUL inside must not
    // shorten one into a keyword it knows.
    const bool whole = keyword.find('\0') == std::string::npos && value.find('\0') == std::string::npos;
    // The kit's own keywords come first, so the program's callback is not asked about them, even
    // when the value is bad.
    if (apply_config_keyword(config, keyword, value, error)) {
      if (!error.empty()) report(error);
    } else if (!custom || !whole || !custom(keyword.c_str(), value.c_str())) {
      report("unknown keyword " + quoted(keyword) + "; line ignored");
    }
  }
  // Eight bad lines give five messages of their own and one that says 3 more lines could not be
  // used.
  if (unused > 0)
    messages.push_back(name + ": " + std::to_string(unused) + " more line" + (unused == 1 ? "" : "s") +
                       " could not be used and " + (unused == 1 ? "is" : "are") + " not listed");
}

}  // namespace od
