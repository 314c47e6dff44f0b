/*
 * Checks how a BBS drop file becomes a DropInfo, through od::parse_drop_file for contents in
 * memory and od::read_drop_file for a folder or a named file. The samples are built in place:
 * lines() fills numbered text lines, exitinfo() lays out the binary record, and naming() picks
 * between them by kind. Table tests that read a folder make a new TempDir for each case, because
 * the reader chooses among the files it finds there and a leftover would change the choice.
 * Refusals are checked by the false result together with parts of the error text, so rewording a
 * message means changing the tables here.
 */
#include "platform/door/dropfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "tests/fixture/drop_lines.h"
#include "tests/fixture/temp_dir.h"

namespace {

using fixture::TempDir;

using door_test::lines;
using door_test::written_ago;

using od::Comm;
using od::DropInfo;
using od::Emulation;

// Builds an EXITINFO.BBS image by poking fields into a zero-filled buffer at fixed offsets. The
// two attribute bytes decide the emulation expected later: 8 with 2 is read as AVATAR, 8 with 0 as
// ANSI.
std::string exitinfo(const std::string& name, const std::string& handle, unsigned char attr, unsigned char attr2,
                     unsigned minutes) {
  // The zero fill makes every field not set below read as an empty string or a zero.
  std::string d(1500, '\0');
  // Writes a string as a length byte followed by its characters, with no terminator. The replace
  // swaps equal lengths, so the buffer keeps its size and later offsets stay right; one length
  // byte limits a string to 255 characters.
  auto pstr = [&d](size_t at, const std::string& s) {
    d[at] = static_cast<char>(s.size());
    d.replace(at + 1, s.size(), s);
  };
  // The speed is stored low byte first: 0x80 then 0x25 is 0x2580, which is 9600.
  d[0] = static_cast<char>(0x80);  // 9600 baud
  d[1] = 0x25;
  pstr(241, name);
  pstr(277, "Springfield");
  pstr(507, handle);
  pstr(1210, "HUNTER2");  // the password field
  d[675] = static_cast<char>(attr);
  d[676] = static_cast<char>(attr2);
  // Minutes are split low byte first as well: 61 gives 61 and 0, while 300 would give 0x2C and
  // 0x01. The two bytes hold at most 65535.
  d[1293] = static_cast<char>(minutes & 0xFF);
  d[1294] = static_cast<char>(minutes >> 8);
  return d;
}

// One sample and the DropInfo expected from it. The file name serves twice, as the name written
// and as the expected info.file, so the reader has to report the name in the folder's own letter
// case.
struct Case {
  const char* file;
  std::string contents;
  std::string user, alias, sysop;
  int node;
  int seconds;
  Emulation emulation;
  Comm comm;
  long baud;
};

// Runs each sample through a folder read and compares the fields one by one. Times are written in
// the table as the format gives them, so 42 minutes is expected as 42 * 60 = 2520 seconds.
TEST(DropFile, EveryFormatGivesCallerTimeEmulationAndLine) {
  const Case cases[] = {
      {"DOOR32.SYS",
       "2\r\n7\r\n38400\r\nMystic 1.12\r\n12\r\nJane Caller\r\nJaney\r\n50\r\n42\r\n1\r\n3\r\n",
       "Jane Caller", "Janey", "", 3, 42 * 60, Emulation::ansi, Comm::socket, 38400},
      {"door32.sys",  // lower case, LF only, AVATAR, standard I/O (handle -1)
       "0\n-1\n0\nEnigma\n1\nBob Local\nBobby\n10\n5\n2\n1\n",
       "Bob Local", "Bobby", "", 1, 300, Emulation::avatar, Comm::local, 0},
      {"DOOR.SYS",
       lines(52, {{1, "COM1:"}, {2, "19200"}, {4, "2"}, {10, "John Q Public"}, {11, "Town"}, {14, "SECRET"},
                  {18, "1800"}, {19, "30"}, {20, "GR"}, {21, "25"}, {35, "Sam Sysop"}, {36, "JQ"}}),
       "John Q Public", "JQ", "Sam Sysop", 2, 1800, Emulation::ansi, Comm::serial, 19200},
      {"DOOR.SYS",  // 31 lines, no graphics, local
       lines(31, {{1, "COM0:"}, {4, "1"}, {10, "Plain User"}, {18, ""}, {19, "12"}, {20, "NG"}}),
       "Plain User", "", "", 1, 12 * 60, Emulation::plain, Comm::local, 0},
      {"DOOR.SYS",  // 31 lines and 21 blank ones, LF only, as Synchronet writes the original kind for a native door
       lines(31, {{1, "COM0:"}, {4, "2"}, {10, "Gap Caller"}, {18, "600"}, {20, "GR"}}, "\n") + std::string(21, '\n'),
       "Gap Caller", "", "", 2, 600, Emulation::ansi, Comm::local, 0},
      {"DORINFO1.DEF",
       lines(13, {{1, "The Board"}, {2, "SAM"}, {3, "SYSOP"}, {4, "COM2"}, {5, "9600 BAUD,N,8,1"}, {7, "MARY"},
                  {8, "SMITH"}, {10, "2"}, {12, "25"}}),
       "MARY SMITH", "", "SAM SYSOP", 0, 25 * 60, Emulation::avatar, Comm::serial, 9600},
      {"CHAIN.TXT",
       lines(31, {{2, "WwivHandle"}, {3, "Will Wiv"}, {10, "24"}, {14, "1"}, {16, "2700.000"}, {21, "KB"},
                  {23, "WWIV Board"}, {24, "The Sysop"}}),
       "Will Wiv", "WwivHandle", "The Sysop", 0, 2700, Emulation::ansi, Comm::local, 0},
      {"SFDOORS.DAT",
       lines(30, {{2, "Spit Fire"}, {3, "PASSWORD"}, {4, "Spit"}, {5, "2400"}, {6, "1"}, {7, "33"}, {10, "TRUE"},
                  {24, "5"}}),
       "Spit Fire", "", "", 5, 33 * 60, Emulation::ansi, Comm::serial, 2400},
      {"CALLINFO.BBS",
       lines(36, {{1, "Wild Cat"}, {2, "5"}, {3, "Bakersfield"}, {5, "120"}, {6, "COLOR"}, {7, "WCPASS"},
                  {28, "LOCAL"}, {35, "7"}}),
       "Wild Cat", "", "", 7, 120 * 60, Emulation::ansi, Comm::local, 0},
      {"EXITINFO.BBS", exitinfo("Remote Access", "RA", 8, 2, 61), "Remote Access", "RA", "", 0, 61 * 60,
       Emulation::avatar, Comm::serial, 9600},
      {"exitinfo.bbs", exitinfo("Ansi Only", "", 8, 0, 5), "Ansi Only", "", "", 0, 300, Emulation::ansi, Comm::serial,
       9600},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(c.file, c.contents);
    DropInfo info;
    std::string error;
    // Node 0 is passed in, so a node number expected in the table has to come from the file
    // itself; formats that carry none are expected to leave 0.
    ASSERT_TRUE(od::read_drop_file(dir.path(), 0, info, error)) << c.file << ": " << error;
    EXPECT_EQ(info.file, c.file);
    EXPECT_EQ(info.user_name, c.user) << c.file;
    EXPECT_EQ(info.alias, c.alias) << c.file;
    EXPECT_EQ(info.sysop_name, c.sysop) << c.file;
    EXPECT_EQ(info.node, c.node) << c.file;
    EXPECT_EQ(info.seconds_left, c.seconds) << c.file;
    EXPECT_EQ(info.emulation, c.emulation) << c.file;
    EXPECT_EQ(info.comm, c.comm) << c.file;
    EXPECT_EQ(info.baud, c.baud) << c.file;
    // The passwords the samples carry are in none of the fields read.
    for (const std::string* field :
         {&info.user_name, &info.alias, &info.location, &info.sysop_name, &info.system_name})
      for (const char* password : {"SECRET", "PASSWORD", "WCPASS", "HUNTER2"})
        EXPECT_EQ(field->find(password), std::string::npos) << c.file << ": " << *field;
  }
}

// Files written moments apart count as written together, so the order of kinds decides here and
// not their age.
TEST(DropFile, TheFirstInTheFixedOrderIsUsed) {
  TempDir dir;
  // Written first and never read: both DORINFOn.DEF and DOOR.SYS stand ahead of CHAIN.TXT.
  dir.write("chain.txt", lines(31, {{3, "From Chain"}}));
  dir.write("DORINFO1.DEF", lines(13, {{7, "FROM"}, {8, "DORINFO1"}}));
  dir.write("DORINFO3.DEF", lines(13, {{7, "FROM"}, {8, "DORINFO3"}}));
  DropInfo info;
  std::string error;
  ASSERT_TRUE(od::read_drop_file(dir.path(), 3, info, error)) << error;
  EXPECT_EQ(info.user_name, "FROM DORINFO3");  // the node's own first
  // Node 2 has no DORINFO2.DEF here, so the read falls back to DORINFO1.DEF and passes over
  // DORINFO3.DEF. The same info is filled again, so a read must replace the name left by the one
  // before.
  ASSERT_TRUE(od::read_drop_file(dir.path(), 2, info, error)) << error;
  EXPECT_EQ(info.user_name, "FROM DORINFO1");
  dir.write("Door.Sys", lines(31, {{10, "From Door Sys"}}));
  ASSERT_TRUE(od::read_drop_file(dir.path(), 3, info, error)) << error;
  EXPECT_EQ(info.user_name, "From Door Sys");
}

TEST(DropFile, MissingOrDamagedFilesSayWhat) {
  // A file that must be refused and a part of the message that must say why. A null file name
  // leaves the folder empty.
  struct Bad {
    const char* file;
    std::string contents;
    const char* says;
  };
  // The DOOR32.SYS sample blanks both the name and the alias, because the "0" that lines() fills
  // in would itself pass for a caller's name.
  const Bad cases[] = {
      {nullptr, "", "no drop file"},
      {"DOOR.SYS", "COM1:\r\n2400\r\n", "DOOR.SYS has 2 lines"},
      {"DOOR32.SYS", lines(11, {{6, ""}, {7, ""}}), "names no caller"},
      {"EXITINFO.BBS", std::string(100, '\0'), "too short"},
  };
  for (const Bad& b : cases) {
    TempDir dir;
    if (b.file) dir.write(b.file, b.contents);
    DropInfo info;
    std::string error;
    EXPECT_FALSE(od::read_drop_file(dir.path(), 1, info, error));
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    // With an empty folder there is no file to name, so the path is looked for only when one was
    // written.
    if (b.file) {
      EXPECT_NE(error.find(dir.path()), std::string::npos) << "the message names the file: " << error;
    }
  }
}

// Time left as BBSes write it, odd values included: no overflow into a
// short call, no float cast out of range.
TEST(DropFile, TimeLeftIsHeldToWhatAnIntOfSecondsHolds) {
  struct Time {
    const char* file;
    std::string contents;
    int seconds;
  };
  // The largest whole number of minutes that fits, in seconds: 35791394 * 60 = 2147483640, seven
  // below INT_MAX. Formats that give minutes are held to this, those that give seconds to INT_MAX
  // itself.
  const int most = INT_MAX / 60 * 60;
  // Three results are kept apart: too much time is held to the top, negative time becomes 0, and
  // text that is no finite number gives -1 in CHAIN.TXT. Fractions are cut and not rounded, so
  // 59.9 is 59. The 2147483647 on the DORINFO1.DEF line fits an int as minutes and overflows only
  // when multiplied by 60.
  const Time cases[] = {
      {"DOOR32.SYS", lines(11, {{6, "A"}, {9, "71582789"}}), most},  // 71582789 * 60 wraps to 44 in 32 bits
      {"DOOR32.SYS", lines(11, {{6, "A"}, {9, "99999999999999999999"}}), most},
      {"DOOR32.SYS", lines(11, {{6, "A"}, {9, "-20"}}), 0},
      {"DOOR.SYS", lines(31, {{10, "A"}, {18, "9999999999"}}), INT_MAX},
      {"DOOR.SYS", lines(31, {{10, "A"}, {18, ""}, {19, "-9999999999"}}), 0},
      {"DORINFO1.DEF", lines(13, {{7, "A"}, {12, "2147483647"}}), most},
      {"SFDOORS.DAT", lines(30, {{2, "A"}, {7, "40000000"}}), most},
      {"CALLINFO.BBS", lines(36, {{1, "A"}, {5, "-2147483648"}}), 0},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "1e300"}}), INT_MAX},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "-1e300"}}), 0},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "nan"}}), -1},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "inf"}}), -1},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "lots"}}), -1},
      {"CHAIN.TXT", lines(31, {{3, "A"}, {16, "59.9"}}), 59},
  };
  for (const Time& c : cases) {
    DropInfo info;
    std::string error;
    // The contents are parsed from memory with the file name choosing the format, so these cases
    // need no folder.
    ASSERT_TRUE(od::parse_drop_file(c.file, c.contents, info, error)) << c.file << ": " << error;
    EXPECT_EQ(info.seconds_left, c.seconds) << c.file << "\n" << c.contents;
  }
  // Node numbers and screen heights out of range are held too.
  DropInfo info;
  std::string error;
  // 4294967299 is 2^32 + 3 and would pass for node 3 if cut to 32 bits, so the number must be held
  // to 65535 before it is narrowed. A height of -3 becomes 0.
  ASSERT_TRUE(od::parse_drop_file("DOOR.SYS", lines(31, {{4, "4294967299"}, {10, "A"}, {21, "-3"}}), info, error));
  EXPECT_EQ(info.node, 65535);
  EXPECT_EQ(info.screen_rows, 0);
}

// A drop file that is not a file the BBS wrote is refused by name, at once:
// a directory aborted the program, a FIFO without a writer hung it.
TEST(DropFile, ADirectoryOrAFifoIsRefusedWithoutWaiting) {
  for (const char* kind : {"directory", "fifo"}) {
    TempDir dir;
    // The entry carries a name the reader looks for, so the refusal has to come from what the
    // entry is and not from its name.
    const std::string path = dir.file("DOOR.SYS");
    // The assertions can stand without braces because gtest's macros are written to be single
    // statements under if and else.
    if (std::string(kind) == "directory")
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    else
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    DropInfo info;
    std::string error;
    // A steady clock keeps a change of the system time from altering the measured span.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(od::read_drop_file(dir.path(), 1, info, error)) << kind;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << kind;
    EXPECT_NE(error.find(path + " is a " + (kind[0] == 'd' ? "directory" : "FIFO")), std::string::npos) << error;
  }
}

// The BBS may name the drop file itself instead of its folder.
TEST(DropFile, TheDropFileItselfMayBeNamed) {
  TempDir dir;
  dir.write("door32.sys", lines(11, {{6, "Named File"}, {11, "4"}}));
  // Sits beside the named file to show that naming a file turns off the choice within its folder.
  dir.write("DOOR.SYS", lines(31, {{10, "From The Folder"}}));
  dir.write("notes.txt", "not a drop file");
  DropInfo info;
  std::string error;
  ASSERT_TRUE(od::read_drop_file(dir.file("door32.sys"), 1, info, error)) << error;
  EXPECT_EQ(info.user_name, "Named File");
  // info.file holds the bare name, without the folder that was passed in.
  EXPECT_EQ(info.file, "door32.sys");
  // The file exists and can be read; it is refused because its name matches no known kind.
  EXPECT_FALSE(od::read_drop_file(dir.file("notes.txt"), 1, info, error));
  EXPECT_NE(error.find(dir.file("notes.txt") + " is not a drop file the door reads"), std::string::npos) << error;
}

// A drop file of the given kind naming `caller` (one word, as DORINFOn.DEF
// splits names), and nothing else of note.
std::string naming(const std::string& kind, const std::string& caller) {
  // Going through the kind lets "door.sys" and "DORINFOC.DEF" find their layout. A name of no
  // known kind would drop to the last return and get an EXITINFO.BBS image, so callers should pass
  // known names.
  std::string k = od::drop_file_kind(kind);
  if (k == "DOOR32.SYS") return lines(11, {{6, caller}});
  if (k == "DOOR.SYS") return lines(52, {{10, caller}});
  if (k == "DORINFOn.DEF") return lines(13, {{7, caller}, {8, ""}});
  if (k == "CHAIN.TXT") return lines(31, {{3, caller}});
  if (k == "SFDOORS.DAT") return lines(30, {{2, caller}});
  if (k == "CALLINFO.BBS") return lines(36, {{1, caller}});
  return exitinfo(caller, "", 8, 0, 30);
}

// The BBS leaves the drop files of earlier calls in the node's folder; the
// door reads the one written for this call, and refuses one that is left
// from an earlier call rather than play another caller's agent.
TEST(DropFile, TheFolderGivesTheFileOfThisCall) {
  struct File {
    const char* name;
    const char* caller;
    long age;  // seconds since it was written
  };
  // The cases fill these members by position, so a new member belongs at the end, with a default;
  // one put in the middle would shift the values of every case. The says list is checked only when
  // reads is null.
  struct Case {
    const char* what;
    std::vector<File> files;
    int node = 1;
    std::string kind = "";      // DropFileType
    int max_age = 5;            // MaximumDropFileAge
    const char* named = nullptr;  // the drop file named itself instead of its folder
    const char* reads = nullptr;  // the caller read, or nullptr: refused
    std::vector<std::string> says = {};
  };
  // Ages are in seconds and limits in minutes: 240 is 4 minutes and passes a limit of 5, 3000 is
  // 50 minutes and passes 60, and 7500 is 125 minutes, reported as 2 hours 5 minutes. One second
  // apart still counts as written together, ten seconds does not. For node 3 its own DORINFO3.DEF
  // wins although it is 60 seconds older than DORINFO1.DEF, so the node's file is picked before
  // ages are compared.
  const Case cases[] = {
      {"another caller's DOOR32.SYS beside a fresh DOOR.SYS", {{"DOOR32.SYS", "Bert", 3600}, {"DOOR.SYS", "Anna", 0}},
       1, "", 5, nullptr, "Anna"},
      {"a fresh DOOR32.SYS beside an earlier call's DOOR.SYS", {{"DOOR32.SYS", "Anna", 0}, {"door.sys", "Bert", 600}},
       1, "", 5, nullptr, "Anna"},
      {"written together: the fixed order decides", {{"CHAIN.TXT", "Bert", 0}, {"DOOR32.SYS", "Anna", 1}}, 1, "", 5,
       nullptr, "Anna"},
      {"seconds apart: the newer", {{"CHAIN.TXT", "Anna", 0}, {"DOOR32.SYS", "Bert", 10}}, 1, "", 5, nullptr, "Anna"},
      {"only an earlier call's file", {{"DOOR32.SYS", "Bert", 3600}}, 1, "", 5, nullptr, nullptr,
       {"DOOR32.SYS was written 60 minutes before this call began", "the 5 minutes MaximumDropFileAge allows"}},
      {"the newest of two old ones is named", {{"DOOR32.SYS", "Bert", 3 * 3600 + 300}, {"SFDOORS.DAT", "Cy", 7500}}, 1,
       "", 5, nullptr, nullptr, {"SFDOORS.DAT was written 2 hours 5 minutes before"}},
      {"days old", {{"DOOR.SYS", "Bert", 3 * 86400}}, 1, "", 60, nullptr, nullptr,
       {"DOOR.SYS was written 3 days before", "the 60 minutes MaximumDropFileAge allows"}},
      {"within the age allowed", {{"DOOR32.SYS", "Anna", 240}}, 1, "", 5, nullptr, "Anna"},
      {"a longer age allowed", {{"DOOR32.SYS", "Anna", 3000}}, 1, "", 60, nullptr, "Anna"},
      {"MaximumDropFileAge 0 allows any age", {{"DOOR32.SYS", "Anna", 9 * 86400}}, 1, "", 0, nullptr, "Anna"},
      {"DropFileType reads its kind whatever its age", {{"DOOR32.SYS", "Bert", 0}, {"DOOR.SYS", "Anna", 7200}}, 1,
       "DOOR.SYS", 5, nullptr, "Anna"},
      {"DropFileType of a kind not in the folder", {{"DOOR32.SYS", "Bert", 0}}, 1, "CHAIN.TXT", 5, nullptr, nullptr,
       {"no CHAIN.TXT (the kind DropFileType names) in "}},
      {"DropFileType DORINFOn.DEF takes the node's own", {{"DORINFO1.DEF", "Bert", 0}, {"DORINFO4.DEF", "Anna", 60}},
       4, "DORINFOn.DEF", 5, nullptr, "Anna"},
      {"the node's own DORINFOn.DEF, never another node's DORINFO1.DEF",
       {{"DORINFO1.DEF", "Bert", 0}, {"DORINFO3.DEF", "Anna", 60}}, 3, "", 5, nullptr, "Anna"},
      {"DORINFO1.DEF when the node has none of its own", {{"DORINFO1.DEF", "Anna", 0}, {"DORINFO3.DEF", "Bert", 0}},
       2, "", 5, nullptr, "Anna"},
      {"nodes 10 to 15 as a hex digit", {{"DORINFOC.DEF", "Anna", 0}, {"DORINFO1.DEF", "Bert", 0}}, 12, "", 5,
       nullptr, "Anna"},
      {"a file named itself is read whatever its age", {{"DOOR32.SYS", "Anna", 7200}, {"DOOR.SYS", "Bert", 0}}, 1, "",
       5, "DOOR32.SYS", "Anna"},
  };
  for (const Case& c : cases) {
    // Puts the case's description into any failure below, so the checks need not repeat it.
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const File& f : c.files) {
      dir.write(f.name, naming(f.name, f.caller));
      // The age is set after the write, because writing gives the file a new modification time. It
      // is asserted since a file left fresh would make an old-file case test something else.
      ASSERT_TRUE(written_ago(dir.file(f.name), f.age)) << f.name;
    }
    od::DropChoice choice;
    choice.kind = c.kind;
    choice.max_age_minutes = c.max_age;
    DropInfo info;
    std::string error;
    // The .string() gives both branches of the conditional the same type; a path and a string
    // convert to each other, which would leave the expression ambiguous.
    const bool read = od::read_drop_file(c.named ? dir.file(c.named) : dir.path().string(), c.node, info, error, choice);
    if (c.reads) {
      EXPECT_TRUE(read) << error;
      EXPECT_EQ(info.user_name, c.reads);
    } else {
      // A wrongly accepted file is reported with its name and caller, which shows which one was
      // chosen.
      EXPECT_FALSE(read) << "read " << info.file << ", caller " << info.user_name;
      EXPECT_NE(error.find(dir.path().string()), std::string::npos) << "the message names the folder: " << error;
      for (const std::string& part : c.says) EXPECT_NE(error.find(part), std::string::npos) << error;
    }
  }
}

// Matching ignores letter case but covers the whole name, so "DOOR.SYS.bak" has no kind. DORINFO
// needs something before ".DEF": digits, "#" and the literal "n" are taken, nothing at all is not.
// An empty result means no known kind, and an empty name gives the same.
TEST(DropFile, KindsOfNamesAndSettingValues) {
  const std::pair<const char*, const char*> cases[] = {
      {"door32.sys", "DOOR32.SYS"}, {"Door.Sys", "DOOR.SYS"},        {"DORINFO1.DEF", "DORINFOn.DEF"},
      {"dorinfo12.def", "DORINFOn.DEF"}, {"DORINFO#.DEF", "DORINFOn.DEF"}, {"DORINFOn.DEF", "DORINFOn.DEF"},
      {"CHAIN.TXT", "CHAIN.TXT"},   {"exitinfo.bbs", "EXITINFO.BBS"}, {"DORINFO.DEF", ""},
      {"PCBOARD.SYS", ""},          {"DOOR.SYS.bak", ""},             {"", ""},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(od::drop_file_kind(name), kind) << name;
}

TEST(DropFile, AnAliasAloneNamesTheCaller) {
  TempDir dir;
  dir.write("DOOR32.SYS", lines(11, {{6, ""}, {7, "OnlyAlias"}}));
  DropInfo info;
  std::string error;
  ASSERT_TRUE(od::read_drop_file(dir.path(), 1, info, error)) << error;
  EXPECT_EQ(info.user_name, "OnlyAlias");
}

}  // namespace
