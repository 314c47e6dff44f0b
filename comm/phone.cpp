// The node phone: the menu, sending a conversation, and the poll between
// steps that shows the next conversation meant for this agent.
#include "comm/phone.h"

#include <cstring>

#include "comm/message.h"
#include "comm/tables.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"

DATA4* phonetable = nullptr;
FIELD4 *c_from = nullptr, *c_to = nullptr, *c_phone = nullptr, *c_channel = nullptr, *c_numlines = nullptr;
int screencalls = 1;
int pausing = 0;
int colorswitch = 0;

namespace {

// Text shown when the agent whispered to left the game while the lines
// were typed.
constexpr int kRecipientGone = 360;

void phoneopen() {
  phonetable = open_table("phone", TABLE_SHARED,
                          {{&c_from, "c_from"}, {&c_to, "c_to"}, {&c_phone, "c_phone"},
                           {&c_channel, "c_channel"}, {&c_numlines, "c_numlines"}});
  d4tag_select(phonetable, nullptr);
  d4top(phonetable);
}

// The records a reader may go up to: taken under the append lock, so a
// conversation another node is appending counts only once it is whole.
long whole_count() {
  d4lock_append(phonetable);
  long count = d4reccount(phonetable);
  d4unlock(phonetable);
  return count;
}

void show_line(int row) {
  char line[kPhoneLine + 1];
  typed_copy(line, f4str(c_phone), kPhoneLine);
  od_set_cursor(row, 1);
  show_typed(line);
}

// The whisper's recipient: at least 4 characters and an agent of that
// alias. 1 accepted.
int whisper_to(const char* name) {
  if (std::strlen(name) < 4) return 0;
  return message_recipient_exists(name);
}

}  // namespace

void phonecall(int type) {
  switch (type) {
    case PHONE_OPEN: phoneopen(); break;
    case PHONE_MENU: phone(); break;
    case PHONE_POLL:
      if (screencalls == 1) phone_read();
      break;
    case PHONE_LOGON: f4assign_long(p_phonenum, whole_count()); break;
    default: unknown_operation("phonecall", type); break;
  }
}

void phone() {
  colormitem(14);
  talk(253, 17, 1);
  int key = od_get_key(true);
  switch (key) {
    case '*': phone_leave(0); return;
    case '1': phone_leave(1); return;
    case '2':
      screencalls = screencalls == 0 ? 1 : 0;
      colormitem(14);
      talk(screencalls == 1 ? 254 : 255, 17, 1);
      return;
    case '3':
      pausing = pausing == 0 ? 1 : 0;
      colormitem(14);
      talk(pausing == 1 ? 256 : 257, 17, 1);
      return;
    case '4': rewindphone(); return;
    default: clearset(17, 1); return;
  }
}

void phone_send(const char* from, const char* to, const char lines[kPhoneLines][kPhoneLine + 1]) {
  char sender[13], recipient[13];
  pad_key(sender, from);
  pad_key(recipient, to);
  d4lock_append(phonetable);
  for (int i = 0; i < kPhoneLines; ++i) {
    d4append_start(phonetable, 0);
    d4blank(phonetable);
    f4assign(c_phone, lines[i]);
    f4assign(c_from, sender);
    f4assign(c_to, recipient);
    f4assign_int(c_channel, 0);
    f4assign_int(c_numlines, kPhoneLines);
    d4append(phonetable);
    d4flush(phonetable);
  }
  d4unlock(phonetable);
}

void phone_leave(int mode) {
  colormitem(14);
  clearscreen(17);
  char to[13] = "ALL";
  bool refused = false;
  if (mode == 1) {
    talk(249, 17, 1);
    input_field(17, 5, 12);
    colormitem(15);
    to[0] = '\0';
    od_input_str(to, 12, ' ', 'z');
    od_set_cursor(17, 5 + static_cast<int>(std::strlen(to)));
    od_clr_line();
    c4trim_n(to, sizeof to);
    // "ALL" and "All" are names of fewer than four characters: the menu's
    // "*" is the way to talk to everybody.
    refused = whisper_to(to) == 0;
    if (refused) {
      talk(251, 17, 1);
      anykey();
    }
  }
  seekplayer();
  if (!refused) {
    colormitem(14);
    od_set_cursor(21, 1);
    od_disp_str("Hit 'Enter' on third line to Send or Cancel Conversation.");
    for (int row = 18; row <= 20; ++row) input_field(row, 1, kPhoneLine);
    char lines[kPhoneLines][kPhoneLine + 1] = {};
    colormitem(15);
    for (int i = 0; i < kPhoneLines; ++i) {
      od_set_cursor(18 + i, 1);
      od_input_str(lines[i], kPhoneLine, ' ', 'z');
    }
    clearset(21, 1);
    colormitem(14);
    od_disp_str("(S)end  (C)ancel");
    char answer = od_get_answer("CcSs");
    if (answer == 'S' || answer == 's') {
      bool gone = mode == 1 && whisper_to(to) == 0;
      seekplayer();
      if (gone) {
        talk(kRecipientGone, 22, 1);
        anykey();
      } else {
        char from[13];
        f4ncpy(p_alias, from, sizeof from);
        phone_send(from, to, lines);
      }
    }
  }
  clearscreen(17);
  bottommenu();
}

void phone_read() {
  long position = f4long(p_phonenum);
  // Nothing new is the common case, on every step of every node: one look
  // at the record count as this host last saw it, without a lock (on a
  // network file system a call another host has just added is found on a
  // later step).
  if (position >= d4reccount_seen(phonetable)) return;
  long count = whole_count();
  if (position >= count) return;
  char keys[3][13];
  own_key(keys[0]);
  std::strcpy(keys[1], "All         ");
  std::strcpy(keys[2], "ALL         ");
  f4assign_long(p_phonenum, ++position);
  if (d4go(phonetable, position) != r4success) return;
  bool whisper = field_is(c_to, keys[0]) == 1;
  if (!whisper && !field_is(c_to, keys[1]) && !field_is(c_to, keys[2])) return;
  clearscreen(17);
  colormitem(colorswitch == 0 ? 14 : 11);
  colorswitch = colorswitch == 0 ? 1 : 0;
  char from[13];
  char raw[13];
  f4ncpy(c_from, raw, sizeof raw);
  c4trim_n(raw, sizeof raw);
  typed_copy(from, raw, 12);
  od_set_cursor(18, 1);
  show_typed_in(whisper ? "%s whispers: " : "%s says: ", from);
  colormitem(15);
  show_line(19);
  int lines = f4int(c_numlines);
  for (int row = 20; row <= 21 && lines > row - 19; ++row) {
    // The lines of a conversation lie in the records after its first; a
    // record count that ends inside one (another program's records)
    // shows the lines there are.
    if (position >= count) break;
    d4skip(phonetable, 1);
    if (d4eof(phonetable)) break;
    f4assign_long(p_phonenum, ++position);
    show_line(row);
  }
  if (pausing == 1) yes(23, 1);
  bottommenu();
}

void rewindphone() {
  colormitem(14);
  talk(258, 17, 1);
  char digit = od_get_answer("0123456789");
  long position = f4long(p_phonenum) - 3L * (digit - '0');
  f4assign_long(p_phonenum, position < 0 ? 0 : position);
  clearset(17, 1);
  phone_read();
}
