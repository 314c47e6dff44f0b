/*
 * Turns the configuration file's keywords and values into a Settings, keeping the value in force
 * wherever a new one is refused. read_settings points three file-wide pointers at its caller's
 * objects and lets od::read_config call take_keyword, which passes the pair to apply_setting and
 * stores any complaint under the file's path. Since those pointers are shared without a lock, two
 * reads must not run at the same time. The log file and system name come from the kit's own
 * configuration once the read is over.
 */
#include "serve/settings.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

#include "platform/door/config.h"

namespace serve {

namespace {

bool is(const std::string& a, const char* b) { return od::config_word_is(a, b); }

// Has to agree with the branches of apply_setting: a keyword missing here is turned away before
// they are reached, and one without a branch ends in the final else.
const char* const kKeywords[] = {"ServeAddress", "TelnetPort",           "SSHPort",
                                 "WebPort",      "ServeNodes",           "ServeMinutes",
                                 "XtermDir",     "ServeLinesPerAddress", "ServeOwnAddresses",
                                 "ServeSecondLogin", "ServeProxyAddresses", "RLoginPort"};

bool ip_address(const std::string& text) {
  in_addr a4{};
  in6_addr a6{};
  return inet_pton(AF_INET, text.c_str(), &a4) == 1 || inet_pton(AF_INET6, text.c_str(), &a6) == 1;
}

// Addresses apart by blanks or commas; the good ones are taken.
void address_list(const std::string& value, std::vector<std::string>& into, const std::string& keyword,
                  std::string& error) {
  // Collects the refused entries, so that one message names them all.
  std::string bad;
  size_t at = 0;
  while (at < value.size()) {
    size_t start = value.find_first_not_of(" \t,", at);
    if (start == std::string::npos) break;
    size_t end = value.find_first_of(" \t,", start);
    std::string one = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (ip_address(one))
      into.push_back(one);
    else
      bad += (bad.empty() ? "\"" : ", \"") + one + "\"";
    at = end == std::string::npos ? value.size() : end;
  }
  if (!bad.empty()) error = keyword + " takes IP addresses such as 127.0.0.1, not " + bad + "; left out";
}

// Writes out only on success, which is how callers keep their earlier value. The bounds must fit
// an int because of the cast.
bool parse_int(const std::string& value, long lo, long hi, int& out) {
  // strtol would read an empty value as 0 with end at the terminator, which would pass for a
  // number.
  if (value.empty()) return false;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 10);
  if (errno || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool is_server_keyword(const std::string& keyword) {
  for (const char* k : kKeywords)
    if (is(keyword, k)) return true;
  return false;
}

std::span<const char* const> server_keywords() { return kKeywords; }

// The result tells whose keyword it is, not whether the value was good: a bad value still returns
// true, with error set. error is not cleared here, so pass it in empty.
bool apply_setting(Settings& s, const std::string& keyword, const std::string& value, std::string& error) {
  if (!is_server_keyword(keyword)) return false;
  // Off is stored as -1, but "-1" itself is refused as below 0. With the port at 2323, "99999"
  // fails the range, the field stays as it was and the message ends in "using 2323".
  auto port = [&](int& field) {
    if (is(value, "off"))
      field = -1;
    else if (!parse_int(value, 0, 65535, field))
      error = keyword + " needs a port number (0 any free port) or Off, not \"" + value + "\"; using " +
              (field < 0 ? std::string("Off") : std::to_string(field));
  };
  if (is(keyword, "ServeAddress")) {
    if (ip_address(value))
      s.address = value;
    else
      error = "ServeAddress needs an IP address such as 127.0.0.1 or 0.0.0.0, not \"" + value + "\"; using " +
              s.address;
  } else if (is(keyword, "TelnetPort")) {
    port(s.telnet_port);
  } else if (is(keyword, "SSHPort")) {
    port(s.ssh_port);
  } else if (is(keyword, "WebPort")) {
    port(s.web_port);
  } else if (is(keyword, "RLoginPort")) {
    port(s.rlogin_port);
  } else if (is(keyword, "ServeNodes")) {
    if (!parse_int(value, 1, 250, s.nodes))
      error = "ServeNodes needs a number of nodes from 1 to 250, not \"" + value + "\"; using " +
              std::to_string(s.nodes);
  } else if (is(keyword, "ServeMinutes")) {
    if (!parse_int(value, 1, 1440, s.minutes))
      error = "ServeMinutes needs a number of minutes from 1 to 1440, not \"" + value + "\"; using " +
              std::to_string(s.minutes);
  } else if (is(keyword, "XtermDir")) {
    // Taken unchecked; Server::find_xterm looks into the folder.
    s.xterm_dir = value;
  } else if (is(keyword, "ServeLinesPerAddress")) {
    if (!parse_int(value, 1, 256, s.lines_per_address))
      error = "ServeLinesPerAddress needs a number of lines from 1 to 256, not \"" + value + "\"; using " +
              std::to_string(s.lines_per_address);
  } else if (is(keyword, "ServeOwnAddresses")) {
    // The address lists grow: a repeated line adds to the earlier ones, duplicates included,
    // whereas for the single-valued keywords the last good line wins.
    address_list(value, s.own_addresses, keyword, error);
  } else if (is(keyword, "ServeProxyAddresses")) {
    address_list(value, s.proxy_addresses, keyword, error);
  } else if (is(keyword, "ServeSecondLogin")) {
    if (is(value, "Refuse"))
      s.end_first_call = false;
    else if (is(value, "EndFirst"))
      s.end_first_call = true;
    else
      error = "ServeSecondLogin needs Refuse or EndFirst, not \"" + value + "\"; using " +
              (s.end_first_call ? "EndFirst" : "Refuse");
  } else {
    return false;
  }
  return true;
}

namespace {

// read_config's hook has no room for a context: the file being read.
Settings* reading = nullptr;
// Borrowed from read_settings' caller and good only during its read; take_keyword uses all three
// without a test.
std::vector<std::string>* reading_messages = nullptr;
const std::string* reading_path = nullptr;

bool take_keyword(const char* keyword, const char* value) {
  std::string error;
  if (apply_setting(*reading, keyword, value, error) && !error.empty())
    reading_messages->push_back(*reading_path + ": " + error);
  // Every other keyword (the game's "Tester" lines and the like) is the
  // game's to judge when it reads the file.
  return true;
}

}  // namespace

void read_settings(const std::string& path, Settings& settings, std::vector<std::string>& messages) {
  od::Config kit;
  // The pointers must be set before read_config, which calls take_keyword while it runs.
  reading = &settings;
  reading_messages = &messages;
  reading_path = &path;
  od::read_config(path, kit, take_keyword, messages);
  reading = nullptr;
  // Taken from the kit whatever it holds, so it replaces the default in Settings; the system name
  // is replaced only by one that is not empty.
  settings.log_file = kit.log_file;
  if (!kit.system_name.empty()) settings.system_name = kit.system_name;
}

}  // namespace serve
