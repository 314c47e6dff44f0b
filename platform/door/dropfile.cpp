/*
 * Finds the drop file a BBS wrote for the current call and turns it into a DropInfo.
 * read_drop_file takes a file named directly or searches a folder, picks one candidate by
 * modification time and a fixed order of names, and refuses one that is too old. read_one then
 * loads the bytes and parse_drop_file hands them to the parser for that kind. Each parser first
 * checks that enough of the file is there, fills the fields it finds and ends in need_name, since
 * a call without a caller's name is refused. A failure returns false with a text in error, to
 * which read_one adds the path.
 */
#include "platform/door/dropfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/door/trim.h"

namespace od {

namespace {

// getline makes no extra entry for a final newline, so the parsers' minimum counts are counts of
// real lines.
std::vector<std::string> split_lines(const std::string& contents) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(contents);
  while (std::getline(in, line)) lines.push_back(trim(line));
  return lines;
}

// Line n (1-based) or "" when the file is shorter.
const std::string& line(const std::vector<std::string>& lines, size_t n) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string empty;
  return n >= 1 && n <= lines.size() ? lines[n - 1] : empty;
}

// Reads the leading number and ignores what follows, so "38400 BPS" gives 38400. The fallback is
// for text with no number at its start, including an empty line; a value too big for long comes
// back as the nearest limit.
long number(const std::string& s, long fallback = 0) {
  const char* p = s.c_str();
  while (*p == ' ') ++p;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  return end == p ? fallback : v;
}

// A number of the file as an int, held to [lo, hi]: a BBS's odd value must
// not wrap around into another one.
int bounded(long v, long lo, long hi) { return static_cast<int>(std::clamp(v, lo, hi)); }
// 70000 becomes 65535 and -3 becomes 0 with the default range.
int small_number(const std::string& s, long lo = 0, long hi = 65535) { return bounded(number(s), lo, hi); }

// Time left in seconds. A negative time is none left; anything beyond what
// an int holds in seconds is as good as unlimited and is held there, so the
// arithmetic cannot overflow into a short call.
int seconds_of_minutes(long minutes) { return bounded(minutes, 0, INT_MAX / 60) * 60; }
// Already in seconds, so a clamp is enough; minutes are clamped to INT_MAX / 60 first so that the
// multiplication still fits.
int seconds_of(long seconds) { return bounded(seconds, 0, INT_MAX); }

bool upper_is(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string upper(const std::string& s) {
  std::string out;
  // toupper is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char c : s) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "COM0", "COM0:", "0": local; "COMn": serial port n.
bool com_is_local(const std::string& s) {
  // "COM2:" loses its prefix and reads 2, a serial port. An empty line or one without a number
  // reads 0 and so counts as local.
  std::string t = s;
  if (t.size() >= 3 && strncasecmp(t.c_str(), "COM", 3) == 0) t = t.substr(3);
  return number(t, 0) == 0;
}

// Called last by the parsers, since it needs both names filled in: the alias stands in for a
// missing user name, and only when both are empty is the file refused.
bool need_name(DropInfo& info, const std::string& kind, std::string& error) {
  if (info.user_name.empty() && !info.alias.empty()) info.user_name = info.alias;
  if (info.user_name.empty()) {
    error = kind + " names no caller";
    return false;
  }
  return true;
}

// Six lines reach as far as the user name, the least that is useful. Later lines that are absent
// read as empty and give their fields a default.
bool parse_door32(const std::vector<std::string>& l, DropInfo& info, std::string& error) {
  if (l.size() < 6) {
    error = "DOOR32.SYS has " + std::to_string(l.size()) + " lines, 11 expected";
    return false;
  }
  long comm = number(line(l, 1));
  info.comm = comm == 2 ? Comm::socket : comm == 1 ? Comm::serial : Comm::local;
  // A line without a number gives -1, not 0, because 0 is a valid descriptor.
  info.handle = bounded(number(line(l, 2), -1), -1, INT_MAX);
  info.baud = number(line(l, 3));
  info.user_name = line(l, 6);
  info.alias = line(l, 7);
  // A blank line leaves seconds_left at its default; reading it as a number would give 0, no time
  // left.
  if (!line(l, 9).empty()) info.seconds_left = seconds_of_minutes(number(line(l, 9)));
  long emu = number(line(l, 10));
  // Values of 3 and up count as ANSI; 0, negative values and text are plain.
  info.emulation = emu == 2 ? Emulation::avatar : (emu == 1 || emu >= 3) ? Emulation::ansi : Emulation::plain;
  info.node = small_number(line(l, 11));
  return need_name(info, "DOOR32.SYS", error);
}

bool parse_doorsys(const std::vector<std::string>& l, DropInfo& info, std::string& error) {
  if (l.size() < 20) {
    error = "DOOR.SYS has " + std::to_string(l.size()) + " lines, 31 or 52 expected";
    return false;
  }
  info.comm = com_is_local(line(l, 1)) ? Comm::local : Comm::serial;
  info.baud = number(line(l, 2));
  info.node = small_number(line(l, 4));
  info.user_name = line(l, 10);
  info.location = line(l, 11);
  // Line 14 is the caller's password: never read.
  if (!line(l, 18).empty())
    info.seconds_left = seconds_of(number(line(l, 18)));
  else if (!line(l, 19).empty())
    info.seconds_left = seconds_of_minutes(number(line(l, 19)));
  const std::string& gr = line(l, 20);
  info.emulation = (upper_is(gr, "GR") || upper_is(gr, "RIP") || upper_is(line(l, 39), "Y")) ? Emulation::ansi
                                                                                          : Emulation::plain;
  info.screen_rows = small_number(line(l, 21), 0, 255);
  info.sysop_name = line(l, 35);
  info.alias = line(l, 36);
  return need_name(info, "DOOR.SYS", error);
}

// kind is passed in so that messages name the file looked for, such as DORINFO1.DEF.
bool parse_dorinfo(const std::vector<std::string>& l, DropInfo& info, std::string& error, const std::string& kind) {
  if (l.size() < 8) {
    error = kind + " has " + std::to_string(l.size()) + " lines, 13 expected";
    return false;
  }
  info.system_name = line(l, 1);
  // The outer trim removes the joining blank when either half of the name is empty.
  info.sysop_name = trim(line(l, 2) + " " + line(l, 3));
  info.comm = com_is_local(line(l, 4)) ? Comm::local : Comm::serial;
  info.baud = number(line(l, 5));
  info.user_name = trim(line(l, 7) + " " + line(l, 8));
  info.location = line(l, 9);
  long gr = number(line(l, 10));
  info.emulation = gr == 2 ? Emulation::avatar : gr == 1 ? Emulation::ansi : Emulation::plain;
  if (!line(l, 12).empty()) info.seconds_left = seconds_of_minutes(number(line(l, 12)));
  return need_name(info, kind, error);
}

bool parse_chain(const std::vector<std::string>& l, DropInfo& info, std::string& error) {
  if (l.size() < 16) {
    error = "CHAIN.TXT has " + std::to_string(l.size()) + " lines, 31 expected";
    return false;
  }
  info.alias = line(l, 2);
  info.user_name = line(l, 3);
  info.screen_rows = small_number(line(l, 10), 0, 255);
  info.emulation = number(line(l, 14)) == 1 ? Emulation::ansi : Emulation::plain;
  // Seconds left as a decimal number ("2700.000"); not a number: none given.
  const std::string& left = line(l, 16);
  char* end = nullptr;
  double seconds = std::strtod(left.c_str(), &end);
  // strtod also accepts "inf" and "nan", and converting those or a value beyond int is undefined,
  // so both are ruled out before the cast. "2700.000" gives 2700.
  if (end != left.c_str() && std::isfinite(seconds))
    info.seconds_left = seconds <= 0 ? 0 : seconds >= double(INT_MAX) ? INT_MAX : static_cast<int>(seconds);
  const std::string& speed = line(l, 21);
  // A speed that is blank or "KB" means a local call, and the baud is then 0 rather than read from
  // the text.
  info.comm = (speed.empty() || upper_is(speed, "KB")) ? Comm::local : Comm::serial;
  info.baud = info.comm == Comm::local ? 0 : number(speed);
  info.system_name = line(l, 23);
  info.sysop_name = line(l, 24);
  return need_name(info, "CHAIN.TXT", error);
}

bool parse_sfdoors(const std::vector<std::string>& l, DropInfo& info, std::string& error) {
  if (l.size() < 7) {
    error = "SFDOORS.DAT has " + std::to_string(l.size()) + " lines, at least 10 expected";
    return false;
  }
  info.user_name = line(l, 2);
  // Line 3 is the caller's password: never read.
  info.baud = number(line(l, 5));
  // No comm type is read from this file: a speed of 0, or one that is no number, makes the call
  // local.
  info.comm = info.baud == 0 ? Comm::local : Comm::serial;
  info.seconds_left = seconds_of_minutes(number(line(l, 7)));
  info.emulation = upper_is(line(l, 10), "TRUE") ? Emulation::ansi : Emulation::plain;
  info.node = small_number(line(l, 24));
  return need_name(info, "SFDOORS.DAT", error);
}

bool parse_callinfo(const std::vector<std::string>& l, DropInfo& info, std::string& error) {
  if (l.size() < 6) {
    error = "CALLINFO.BBS has " + std::to_string(l.size()) + " lines, 36 expected";
    return false;
  }
  info.user_name = line(l, 1);
  static const long kBaud[] = {2400, 300, 1200, 9600, 19200, 0};
  // Text without a number falls back to 5, the code for a local call. Code 3 gives 9600.
  long code = number(line(l, 2), 5);
  info.baud = code >= 0 && code <= 5 ? kBaud[code] : 0;
  info.location = line(l, 3);
  info.seconds_left = seconds_of_minutes(number(line(l, 5)));
  info.emulation = upper_is(line(l, 6), "COLOR") ? Emulation::ansi : Emulation::plain;
  // Line 7 is the caller's password: never read.
  info.screen_rows = small_number(line(l, 23), 0, 255);
  info.comm = (code == 5 || upper_is(line(l, 28), "LOCAL")) ? Comm::local : Comm::serial;
  if (info.comm == Comm::serial && number(line(l, 31)) > 0) info.baud = number(line(l, 31));
  info.node = small_number(line(l, 35));
  return need_name(info, "CALLINFO.BBS", error);
}

// RemoteAccess's binary record: the offsets of its Pascal layout.
constexpr size_t kExitBaud = 0, kExitName = 241, kExitLocation = 277, kExitHandle = 507;
constexpr size_t kExitAttribute = 675, kExitAttribute2 = 676, kExitScreenLength = 723, kExitTimeLimit = 1293;

// A Pascal string is a length byte followed by its characters. The length is held to the field's
// size and to the bytes left, so a damaged length byte cannot read into the next field or past the
// end. The last subtraction cannot wrap, because at is below the size here.
std::string pascal_string(const std::string& data, size_t at, size_t max) {
  if (at >= data.size()) return {};
  size_t len = static_cast<unsigned char>(data[at]);
  len = std::min({len, max, data.size() - at - 1});
  return trim(data.substr(at + 1, len));
}

// Low byte first: 0x80 then 0x25 gives 0x2580, 9600. The unsigned casts stop 0x80 from being
// sign-extended. There is no bounds check, so at + 1 must lie inside data.
unsigned word(const std::string& data, size_t at) {
  return static_cast<unsigned char>(data[at]) | (static_cast<unsigned char>(data[at + 1]) << 8);
}

bool parse_exitinfo(const std::string& data, DropInfo& info, std::string& error) {
  // The time limit is the furthest field read, two bytes at 1293, so 1295 bytes cover each offset
  // used below. A field added beyond it needs this test raised.
  if (data.size() < kExitTimeLimit + 2) {
    error = "EXITINFO.BBS is " + std::to_string(data.size()) + " bytes, too short for its record";
    return false;
  }
  info.baud = word(data, kExitBaud);
  info.comm = info.baud == 0 ? Comm::local : Comm::serial;
  info.user_name = pascal_string(data, kExitName, 35);
  info.location = pascal_string(data, kExitLocation, 25);
  info.alias = pascal_string(data, kExitHandle, 35);
  unsigned char attr = static_cast<unsigned char>(data[kExitAttribute]);
  unsigned char attr2 = static_cast<unsigned char>(data[kExitAttribute2]);
  // Both bits may be set, so AVATAR is tested first and wins over ANSI.
  info.emulation = (attr2 & 2) ? Emulation::avatar : (attr & 8) ? Emulation::ansi : Emulation::plain;
  info.screen_rows = std::min(255, static_cast<int>(word(data, kExitScreenLength)));
  info.seconds_left = seconds_of_minutes(word(data, kExitTimeLimit));
  return need_name(info, "EXITINFO.BBS", error);
}

// Drop files are a few kilobytes; anything this large is not one.
constexpr off_t kMaxDropFile = 1 << 20;

// Reads a drop file that is a plain file. Opening does not wait (a FIFO with
// no writer would block the door for ever) and anything but a regular file
// (a directory, a FIFO, a device) is refused by name.
bool read_whole_file(const std::string& path, std::string& contents, std::string& error) {
  // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal, and
  // O_CLOEXEC keeps the descriptor out of programs started later.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = path + " cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  // fstat asks about the open descriptor, not the path, so the kind and size checked belong to the
  // very file that is read, even if the path is replaced meanwhile.
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) != 0) problem = std::string("cannot be read (") + std::strerror(errno) + ")";
  else if (S_ISDIR(st.st_mode)) problem = "is a directory, not a drop file";
  else if (S_ISFIFO(st.st_mode)) problem = "is a FIFO, not a drop file";
  else if (!S_ISREG(st.st_mode)) problem = "is a device or socket, not a drop file";
  else if (st.st_size > kMaxDropFile) problem = "is too large for a drop file";
  if (!problem.empty()) {
    close(fd);
    error = path + " " + problem;
    return false;
  }
  contents.clear();
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A signal that interrupts the read is no failure; the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The text is built before close, which may change errno.
      error = path + " cannot be read (" + std::strerror(errno) + ")";
      close(fd);
      return false;
    }
    // Ends at the end of the file, or when a file that grew after the size check would pass the
    // limit.
    if (n == 0 || contents.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxDropFile)) break;
    contents.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

// Reads the drop file at path, `name` as found on disk, of the given kind.
bool read_one(const std::string& path, const std::string& name, const std::string& kind, DropInfo& info,
              std::string& error) {
  std::string contents;
  if (!read_whole_file(path, contents, error)) return false;
  // Clears what an earlier read left. A file that could not be read returns before this, with info
  // unchanged.
  info = DropInfo{};
  info.file = name;
  if (!parse_drop_file(kind, contents, info, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

// kind must be in upper case, since the comparisons are exact.
bool parse_drop_file(const std::string& kind, const std::string& contents, DropInfo& info, std::string& error) {
  // The binary record goes first, as splitting it into trimmed lines would shift its offsets.
  if (kind == "EXITINFO.BBS") return parse_exitinfo(contents, info, error);
  std::vector<std::string> l = split_lines(contents);
  if (kind == "DOOR32.SYS") return parse_door32(l, info, error);
  if (kind == "DOOR.SYS") return parse_doorsys(l, info, error);
  // Matches by prefix, because the name carries a node number or letter.
  if (kind.rfind("DORINFO", 0) == 0) return parse_dorinfo(l, info, error, kind);
  if (kind == "CHAIN.TXT") return parse_chain(l, info, error);
  if (kind == "SFDOORS.DAT") return parse_sfdoors(l, info, error);
  if (kind == "CALLINFO.BBS") return parse_callinfo(l, info, error);
  error = kind + " is not a drop file the door reads";
  return false;
}

// Gives the canonical name in upper case, or an empty string for a name the door does not read.
std::string drop_file_kind(const std::string& name) {
  const std::string kind = upper(name);
  for (const char* k : {"DOOR32.SYS", "DOOR.SYS", "CHAIN.TXT", "SFDOORS.DAT", "CALLINFO.BBS", "EXITINFO.BBS"})
    if (kind == k) return kind;
  // More than 11 characters means at least one between "DORINFO" and ".DEF": "DORINFO.DEF" has 11
  // and fails, "DORINFO1.DEF" has 12 and passes.
  if (kind.size() > 11 && kind.rfind("DORINFO", 0) == 0 && kind.compare(kind.size() - 4, 4, ".DEF") == 0)
    return "DORINFOn.DEF";
  return {};
}

namespace {

constexpr const char* kEveryKind =
    "DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, EXITINFO.BBS";

// A drop file of the folder that may be this call's.
struct Candidate {
  std::string name;  // as on disk
  std::string kind;  // the upper-case name it is read as
  // An index into the list of wanted names; the smaller one wins among files written together.
  size_t order;      // its place in the fixed order
  // While this is false, mtime holds zeros and must not be compared.
  bool dated;        // its modification time could be read
  timespec mtime;
};

// Equal times are not newer, so the candidate found first keeps its place.
bool newer(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::string plural(long n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); }

// An age as a sysop reads it: "45 seconds", "12 minutes", "3 hours 5 minutes", "9 days".
std::string age_text(long seconds) {
  // Each unit is kept until two of the next are full: 119 is "119 seconds", 120 is "2 minutes".
  // 11100 seconds are 185 minutes, shown as "3 hours 5 minutes".
  if (seconds < 120) return plural(seconds, "second");
  long minutes = seconds / 60;
  if (minutes < 120) return plural(minutes, "minute");
  long hours = minutes / 60;
  if (hours < 48) return plural(hours, "hour") + (minutes % 60 ? " " + plural(minutes % 60, "minute") : "");
  return plural(hours / 24, "day");
}

// The names the folder is searched for, in the fixed order, upper case.
std::vector<std::string> wanted_names(int node) {
  std::vector<std::string> wanted = {"DOOR32.SYS", "DOOR.SYS"};
  // Node 12 gives DORINFO12.DEF, then DORINFOC.DEF, then DORINFO1.DEF. Node 0 has no number of its
  // own and gets DORINFO1.DEF alone.
  if (node > 0) wanted.push_back("DORINFO" + std::to_string(node) + ".DEF");
  if (node >= 10 && node <= 15) wanted.push_back(std::string("DORINFO") + static_cast<char>('A' + node - 10) + ".DEF");
  // Node 1 already added this name above; a second entry would list the same file twice.
  if (node != 1) wanted.push_back("DORINFO1.DEF");
  for (const char* n : {"CHAIN.TXT", "SFDOORS.DAT", "CALLINFO.BBS", "EXITINFO.BBS"}) wanted.push_back(n);
  return wanted;
}

}  // namespace

bool read_drop_file(const std::string& dir, int node, DropInfo& info, std::string& error, const DropChoice& choice) {
  std::string where = dir.empty() ? "." : dir;
  // The drop file itself may be named (ENiGMA's {dropFilePath}, Synchronet's
  // %f): its own name says which kind it is.
  struct stat st {};
  // When stat fails the code goes on to opendir, which fails too and supplies the message.
  if (stat(where.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    size_t slash = where.find_last_of('/');
    std::string name = slash == std::string::npos ? where : where.substr(slash + 1);
    if (drop_file_kind(name).empty()) {
      error = where + " is not a drop file the door reads (" + kEveryKind + ")";
      return false;
    }
    // A file named directly skips the kind filter and the age limit in choice. Its name may be in
    // any letter case on disk, so the parser gets the upper-case form.
    return read_one(where, name, upper(name), info, error);
  }
  DIR* d = opendir(where.c_str());
  if (!d) {
    error = "the drop-file directory " + where + " cannot be read (" + std::strerror(errno) + ")";
    return false;
  }
  std::vector<std::string> present;
  while (dirent* e = readdir(d)) present.emplace_back(e->d_name);
  closedir(d);

  std::vector<std::string> wanted = wanted_names(node);
  // Comparing by drop_file_kind lets "DORINFOn.DEF" keep both the node's own file and
  // DORINFO1.DEF.
  if (!choice.kind.empty())
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                [&](const std::string& w) { return drop_file_kind(w) != choice.kind; }),
                 wanted.end());
  // Names are matched without regard to case, so door.sys and DOOR.SYS in one folder become two
  // candidates with the same order.
  std::vector<Candidate> found;
  for (size_t i = 0; i < wanted.size(); ++i)
    for (const std::string& have : present)
      if (strcasecmp(have.c_str(), wanted[i].c_str()) == 0) found.push_back({have, wanted[i], i, false, {}});
  // The node's own DORINFOn.DEF makes DORINFO1.DEF another node's file.
  const bool own_dorinfo = std::any_of(found.begin(), found.end(), [](const Candidate& c) {
    return c.kind.rfind("DORINFO", 0) == 0 && c.kind != "DORINFO1.DEF";
  });
  // Without this, a DORINFO1.DEF just written for node 1 could be newer than node 2's own file and
  // be read for its caller.
  if (own_dorinfo && node != 1)
    found.erase(std::remove_if(found.begin(), found.end(), [](const Candidate& c) { return c.kind == "DORINFO1.DEF"; }),
                found.end());
  if (found.empty()) {
    if (!choice.kind.empty())
      error = "no " + choice.kind + " (the kind DropFileType names) in " + where;
    else
      error = std::string("no drop file (") + kEveryKind + ") in " + where;
    return false;
  }

  // The newest, and the first in the fixed order among those written with it.
  const Candidate* newest = nullptr;
  // newest and chosen point into found, so it must not grow or shrink from here on. A file that
  // has vanished since the listing stays undated.
  for (Candidate& c : found) {
    struct stat cs {};
    if (stat((where + "/" + c.name).c_str(), &cs) == 0) {
      c.dated = true;
      c.mtime = cs.st_mtim;
      if (!newest || newer(c.mtime, newest->mtime)) newest = &c;
    }
  }
  const Candidate* chosen = nullptr;
  if (!newest) {
    chosen = &found.front();  // none can be dated: reading it says why
  } else {
    for (const Candidate& c : found) {
      // The newest file itself passes with a difference of 0, so chosen is set when the loop ends.
      // With DOOR.SYS newest and DOOR32.SYS written in the same second, order 0 beats order 1 and
      // DOOR32.SYS is read.
      if (!c.dated || newest->mtime.tv_sec - c.mtime.tv_sec > kWrittenTogetherSeconds) continue;
      // Equal order means one name in two letter cases; the newer of them wins.
      if (!chosen || c.order < chosen->order || (c.order == chosen->order && newer(c.mtime, chosen->mtime)))
        chosen = &c;
    }
  }

  const std::string path = where + "/" + chosen->name;
  // The age limit does not apply to a file without a date, when choice names a kind, or when the
  // limit is 0.
  if (chosen->dated && choice.kind.empty() && choice.max_age_minutes > 0) {
    const std::time_t start = choice.call_start ? choice.call_start : std::time(nullptr);
    // Negative when the file was written after the call began, which passes the test below.
    const long age = static_cast<long>(start - chosen->mtime.tv_sec);
    // With a limit of 5 minutes, an age of 300 seconds is still read and 301 is refused.
    if (age > choice.max_age_minutes * 60L) {
      error = path + " was written " + age_text(age) + " before this call began, more than the " +
              plural(choice.max_age_minutes, "minute") +
              " MaximumDropFileAge allows: a drop file left from an earlier call is not read";
      return false;
    }
  }
  return read_one(path, chosen->name, chosen->kind, info, error);
}

}  // namespace od
