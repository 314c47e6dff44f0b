/*
 * Holds the starting text of the settings file as one constant and writes it out unchanged, so a
 * build needs no template on disk. build_game_directory calls the writer on its fresh staging
 * folder, and only when the target holds no such file in any letter case, so the truncating write
 * there does not meet a sysop's edited copy. That call comes after the list of built names is
 * taken and before the file modes are set, which keeps the file off the list yet gives it the same
 * mode as the others.
 */
#include "tools/xybor_data/config_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace xybor::content {

// The string is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& config_file_text() {
  // In this raw literal quotes and backslashes stand for themselves and each line break goes into
  // the file; a closing parenthesis directly followed by a double quote would end it early. The
  // text starts right after the opening parenthesis, so the file has no blank first line. Its
  // header promises that the values shown are the defaults, so a default changed where it is read
  // must change here too.
  static const std::string text = R"(; XYBOR.CFG: the settings of Xybor in this game directory.
;
; One "Keyword value" a line; keywords in any letter case; ";" starts a
; comment. The values below are the defaults: a line taken away, or left
; commented out, keeps its default. A value that cannot be used is written
; to DOOR.LOG with its line number, and the default is kept.
; `xybor-data build` made this file and keeps it from then on.
; A door entry may name another file as the door's third argument
; (xybor DROP NODE FILE), for instance one with RemoteCharset UTF-8.

; ---- The caller's line ----------------------------------------------------

; The characters the caller's terminal takes. CP437 sends the PC's own
; bytes, the pictures below character 32 (smileys, diamonds, trees) among
; them: for BBS terminals such as SyncTERM, and for BBS software that passes
; the door's bytes through. UTF-8 sends them as Unicode: for terminals that
; decode UTF-8 (most terminals on Linux, macOS and Windows today), or for
; BBS software told that the door speaks UTF-8.
RemoteCharset CP437

; A drop-file folder (DROP on the command line) gives the drop file the BBS
; wrote for this call, the newest there. Any reads every kind; a name
; (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF, CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS,
; EXITINFO.BBS) reads only that kind, whatever its age.
DropFileType Any

; Minutes a folder's drop file may be older than the call before it is taken
; for one an earlier call left behind, and refused (0: any age).
MaximumDropFileAge 5

; Seconds without a key before a caller's call ends (0: never). Local play
; and the sysop's tools have no time-out.
InactivityTimeout 300

; Minutes a call may stay in the game at most (0: the time the drop file
; gives is the only limit).
MaximumDoorTime 0

; Minutes before the end of the call's time when the caller is warned (0:
; only the warning of the last minute).
TimeWarning 5

; A serial device for the caller's line instead of standard I/O, and its
; speed (0: the drop file's speed).
; SerialPort /dev/ttyS0
LockedBPS 0

; ---- The BBS --------------------------------------------------------------

; The node when the command line gives none; it comes before the drop
; file's.
; Node 1

; The folder of the drop file, when the command line names none.
; BBSDir /var/bbs/node1

; The sysop's and the system's names; by default those of the drop file.
; SysopName Sysop
; SystemName My BBS

; Yes: every call is played on the local screen, without a drop file.
LocalMode No

; ---- The sysop ------------------------------------------------------------

; The terminal where the sysop watches a call and takes the sysop keys (F1
; chat, F2 hang up, F3 and F4 time, F5 shell): a device such as /dev/tty1,
; or /dev/tty for the terminal the door runs in. None by default, as the
; door's own terminal may be the caller's.
; SysopConsole /dev/tty1

; The status line on row 25 of the sysop's console.
StatusLine Yes

; Testers, one line each; the first is the chief tester, who may step
; straight onto the mission maps. None by default.
; Tester Sysop

; Agents of other boards' callers (names NAME@TAG, sent over RLogin) show
; their board's tag beside the alias in the rankings, the destroyers'
; roll and the news; Off
; hides it.
BoardTags On

; ---- The log --------------------------------------------------------------

; The log of every start, end and problem. A relative name is in DoorDir
; when that is set, else in the game directory.
LogFileName DOOR.LOG
; DoorDir /opt/xybor/game

; Yes: no log at all.
DisableLogging No

; ---- xybor serve: telnet, SSH and the web without a BBS --------------------

; Where the ports listen: 127.0.0.1 this machine only, 0.0.0.0 (or :: for
; IPv6 too) every network.
ServeAddress 127.0.0.1

; The ports: a number, 0 for any free port, or Off.
TelnetPort 2323
SSHPort 2222
WebPort 8080

; Other boards' callers over RLogin, each board named in BOARDS.TXT (see
; docs/bbs.md); a port to open it.
RLoginPort Off

; The server's callers play on nodes 1 to ServeNodes; keep the BBS's nodes
; apart from these.
ServeNodes 16

; Minutes a call through the server may play.
ServeMinutes 60

; Lines one address may hold at once, and the sysop's own addresses, which
; that limit leaves alone (separated by blanks or commas).
ServeLinesPerAddress 4
; ServeOwnAddresses 127.0.0.1

; A second login of an account that plays: Refuse, or EndFirst to end the
; first call (its agent saved) and play the second.
ServeSecondLogin Refuse

; TCP proxies (HAProxy) in front of the server, whose connections begin with
; a PROXY header naming the caller's address (see docs/hosts.md).
; ServeProxyAddresses 10.0.0.5

; A folder holding lib/xterm.js and css/xterm.css for the web page; by
; default the one scripts/setup.sh installs.
; XtermDir /usr/local/share/xybor/npm/node_modules/@xterm/xterm
)";
  return text;
}

// A failure may leave a partial file; the caller then removes the whole staging folder. The error
// text holds no path, because the caller reports that beside it.
bool write_config_file(const std::string& dir, std::string& error) {
  const std::string path = dir + "/" + kConfigFileName;
  // Binary mode keeps the line ends as they stand in the literal; trunc drops earlier content, so
  // no old tail can follow a shorter text.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << config_file_text();
  // Closing flushes the buffer, so a disk that fills up only now still sets the stream's fail
  // state before the test. A failed open or write leaves that state set too, so one test covers
  // all three steps.
  out.close();
  if (!out) {
    error = std::string("cannot be written: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace xybor::content
