// The door kit: everything a caller and the sysop see and type goes through
// these operations. The kit starts itself on the first operation (reading
// its configuration file and the BBS drop file then), keeps an 80 x 25
// shadow screen that is the one truth of what is shown, sends the remote
// line only what changed in the caller's emulation (ANSI, AVATAR or plain),
// draws the local console from the shadow, and ends the door through
// od_exit on every kind of end: quit, lost carrier, time-out, inactivity.
// Nothing here knows the game.
#pragma once

#include <cstdarg>

using od_hook = void (*)();

enum {
  OD_STATUS_ON = 0,
  OD_STATUS_NONE = 8,  // od_set_statusline(8): no local status line
};

// Who typed the last key (od_control.last_input).
enum { OD_INPUT_REMOTE = 0, OD_INPUT_LOCAL = 1 };

// The sysop's function keys on the local console (F1 .. F10), as
// chat_hot_key values. The sysop's keys: F1 (or Ctrl-T) chat, F2 (Ctrl-X)
// hang up, F3 (Ctrl-U) five minutes more, F4 (Ctrl-D) five minutes less,
// F5 (Ctrl-Z) a shell, F6 the next status-line page.
enum { OD_KEY_F1 = 0x101, OD_KEY_F2, OD_KEY_F3, OD_KEY_F4, OD_KEY_F5, OD_KEY_F6,
       OD_KEY_F7, OD_KEY_F8, OD_KEY_F9, OD_KEY_F10 };

// od_scroll flags.
enum { OD_SCROLL_NORMAL = 0, OD_SCROLL_NO_CLEAR = 1 };

struct od_control_block {
  // Set by the program before the first operation.
  char info_path[4096] = "";      // drop-file directory (any path the system can open)
  char user_name[36] = "";        // the caller's name (local mode: set by the program)
  int node = 0;
  bool force_local = false;       // local mode: the console is the only line
  int inactivity = 0;             // seconds without a key before the door ends; 0 off
  bool page_pausing = true;       // "Continue? [Y/n/=]" after each screenful of od_send_file
  bool config_reader = false;     // read config_file at start
  const char* config_file = "XYBOR.CFG";
  char prog_name[40] = "";
  const char* status_banner = nullptr;  // 79-character title of the local status line
  od_hook before_exit = nullptr;  // run exactly once before the door ends
  od_hook chat_hook = nullptr;    // replaces the kit's chat when set
  // Run once what was drawn has gone out, each time the kit is about to
  // take a key (od_get_key) or to pause (od_kernel): work that may follow
  // the screen but must be done before the next key is acted on.
  od_hook after_output = nullptr;
  char colour_names[12][33] = {};
  char colour_delimiter = '`';
  char colour_char = '@';

  // Filled by the kit from the drop file and configuration.
  char user_alias[36] = "";
  char user_location[36] = "";
  char sysop_name[40] = "";
  char system_name[40] = "";
  bool user_ansi = false;
  bool user_avatar = false;
  long baud = 0;                  // 0 local
  int user_timelimit = 0;         // minutes left when the door started
  char drop_file[16] = "";        // name of the drop file used; "" none

  // Chat and shell (the sysop's split-screen chat replaces the kit's).
  int last_input = OD_INPUT_REMOTE;
  int chat_hot_key = OD_KEY_F1;   // local key that starts a chat; 0 none
  bool chat_active = false;       // the kit runs its own chat after chat_hook while set
  od_hook before_shell_hook = nullptr;
  od_hook after_shell_hook = nullptr;
  const char* before_shell_message = nullptr;
  const char* after_shell_message = nullptr;

  // Configuration. Keywords the kit does not know go to config_custom (the
  // program's own settings); it returns false for a keyword nobody knows,
  // which the kit reports with the line number.
  bool (*config_custom)(const char* keyword, const char* value) = nullptr;
  bool remote_utf8 = false;       // "RemoteCharset UTF-8": send UTF-8 instead of CP437

  // The errorlevel of the ends the kit decides itself: lost carrier, time
  // limit, inactivity, the sysop's hang-up.
  int auto_errorlevel = 10;
  int user_screen_rows = 24;      // the caller's screen height, from the drop file
};

extern od_control_block od_control;

// Output. od_printf formats into a 512-byte buffer, then acts on colour codes.
void od_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void od_disp_str(const char* text);
void od_putch(int c);
void od_repeat(char c, unsigned char times);
void od_set_cursor(int row, int col);  // 1-based
// Where the next character goes (1-based); col is 81 while a full row waits
// to wrap onto the next.
void od_get_cursor(int* row, int* col);
void od_clr_scr();
void od_clr_line();                    // cursor to end of line
// The next output sends the caller's whole screen afresh, from a clear of
// it, whatever the kit took the terminal to show (a screen that line noise
// or another program garbled).
void od_repaint();
void od_set_attrib(int attribute);     // foreground + 16 x background (+128 blink)
// Both terminals show the one shadow screen, so the echo flags of od_disp
// and od_disp_emu leave neither out.
void od_disp(const char* buffer, int size, bool local_echo);
void od_disp_emu(const char* text, bool remote);  // ANSI/AVATAR codes act on the shadow
// A file's text and codes through the shadow, each caller in its own codes.
bool od_send_file(const char* filename);
bool od_draw_box(int left, int top, int right, int bottom);
void* od_window_create(int left, int top, int right, int bottom, const char* title,
                       int board_attrib, int title_attrib, int insides_attrib, int reserved);
bool od_window_remove(void* window);
bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags);
void od_set_statusline(int setting);

// Input. Arrows, Home, End, Page Up and Page Down arrive as the keypad
// digits 8 2 4 6 7 1 9 3; CR, LF and CR LF are one Enter ('\r').
int od_get_key(bool wait);  // 0 when none waits and wait is false
char od_get_answer(const char* allowed);
// A line of at most `max` characters from lo to hi, echoed; Backspace or
// Delete takes one back, Enter ends it. The _except form also refuses the
// characters of `refused` (nullptr: none).
void od_input_str(char* buffer, int max, unsigned char lo, unsigned char hi);
void od_input_str_except(char* buffer, int max, unsigned char lo, unsigned char hi,
                         const char* refused);
void od_clear_keybuffer();

// Starts the kit now instead of at the first operation: the configuration
// and the drop file are read and the lines opened, so od_control holds the
// caller and the node (the drop file's when the program set none).
void od_start();

// Housekeeping: carrier, time limits, sysop keys, status line. The program
// runs it while it pauses, so what it drew goes out first; output otherwise
// goes out when the kit waits for a key.
void od_kernel();
void od_chat();
// Ends the door: before_exit once, the log line, then exit(errorlevel).
[[noreturn]] void od_exit(int errorlevel, bool hang_up);
// The reading of the kit's clock is the host's; time left in seconds.
int od_time_left();

// Watching the kit wait (a test harness, a monitor of the lines). Each
// observer is told when the kit, its output sent, begins to wait: for a key
// (od_get_key, and so every answer read through it, once every key read so
// far is taken and no escape sequence is half in), or in a pause of the
// program (od_kernel). A wait that changes nothing since the last report,
// the same kind with the same byte counts, is not told again.
enum od_wait_kind { OD_WAIT_KEY, OD_WAIT_PAUSE };
// One line's bytes so far, as they went over its descriptors.
struct od_line_tally {
  int out_fd = -1;               // -1: the line is not in use
  unsigned long long sent = 0;      // written to out_fd, after the line's own encoding
  unsigned long long received = 0;  // read from the line's input descriptor
};
struct od_wait_report {
  od_wait_kind kind = OD_WAIT_KEY;
  od_line_tally remote;   // the caller's line
  od_line_tally console;  // the sysop's console (local mode: the only line)
  od_line_tally errors;   // what the kit told the sysop on standard error
};
using od_wait_observer = void (*)(const od_wait_report& report);
// Adds an observer; the kit keeps up to eight.
void od_observe_waits(od_wait_observer observer);

// One dated line in the door log (LogFileName, DOOR.LOG by default).
void od_log_write(const char* text);
// The same line, and the text told to the sysop: on the local console when
// there is one, and on standard error unless that is the console's terminal.
void od_log_notice(const char* text);
