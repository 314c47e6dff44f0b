// Babbette's Messenger Service: leaving, reading and checking messages.
#include "comm/message.h"

#include <cctype>
#include <cstring>
#include <string>

#include "comm/tables.h"
#include "core/code.h"
#include "core/player.h"
#include "core/tables.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"

// Stores messages under a recipient key padded with blanks to 12 characters and reads them back by
// seeking that key on the tag m_to. Each reader has three keys, the own alias and the two
// spellings of the broadcast name, and both the log-on check and the reading go through them in
// the same order. Sending first looks the recipient up in `players`, which moves that table off
// the caller's record, so seekplayer has to run before anything reads the caller's fields again.
// The table handles are globals, valid only between openmessage and closemessage.
DATA4* messagetable = nullptr;
FIELD4 *m_from = nullptr, *m_to = nullptr, *m_type = nullptr, *m_message = nullptr;
TAG4* m_totag = nullptr;

namespace {

constexpr const char kAllMixed[13] = "All         ";
constexpr const char kAllCaps[13] = "ALL         ";

// Text shown when the recipient left the game while the message was typed.
constexpr int kRecipientGone = 360;

// The three recipient keys a reader's messages lie under, in reading order.
void reader_keys(char keys[3][13]) {
  own_key(keys[0]);
  std::strcpy(keys[1], kAllMixed);
  std::strcpy(keys[2], kAllCaps);
}

// Case matters: "all" is not a broadcast and is looked up as an ordinary alias.
bool is_broadcast(const char* to) { return std::strcmp(to, "ALL") == 0 || std::strcmp(to, "All") == 0; }

// Row 22 cleared; on the pass that shows it, the notice and a key.
void pass_end(bool show, const char* notice) {
  // The row is cleared even on a silent pass, so a notice such as "Message Deleted." does not stay
  // on the screen.
  clearset(22, 1);
  if (!show) return;
  od_printf("%s", notice);
  anykey();
}

void show_message(const char* key) {
  colormitem(14);
  clearscreen(17);
  char from[13];
  char text[kMessageText + 1];
  typed_copy(from, f4str(m_from), 12);
  typed_copy(text, f4memo_str(m_message), kMessageText, true);
  // A memo another program damaged (a pointer past the end of MESSAGE.FPT)
  // reads as empty and is named in the log; the error it left must not end
  // the program at the next open.
  if (code.error_code < 0) {
    // The error text is collected before e4set resets the code to 0.
    const std::string why = std::string("A message could not be read: ") + e4text_last(&code);
    od_log_write(why.c_str());
    e4set(&code, 0);
  }
  od_set_cursor(17, 1);
  od_printf("`b r`From:`b g`");
  od_set_cursor(17, 7);
  show_typed_in("`b g`%s", from);
  od_set_cursor(17, 22);
  od_printf("`b r`To:`b bl`");
  od_set_cursor(17, 26);
  show_typed_in("`b bl`%s", key);
  od_set_cursor(18, 1);
  colormitem(15);
  show_typed(text);
  clearset(21, 1);
  od_printf("`b y`(`b g`D`b y`)elete (`b g`N`b y`)ext (`b g`S`b y`)top");
}

// One pass over the messages under `key`; `last` is the third pass.
void read_pass(const char* key, bool last, int mode) {
  // The seek below works on the selected tag, and the skips after it then follow the order of
  // recipients.
  d4tag_select(messagetable, m_totag);
  if (d4seek(messagetable, key) != r4found) {
    pass_end(last && mode == 1, "`b m`No messages.");
    return;
  }
  for (;;) {
    if (d4eof(messagetable)) {
      pass_end(last && mode == 1, "`b m`No messages.");
      return;
    }
    // Deleted records can still turn up under the key, including the one the reader has just
    // deleted, so they are stepped over before anything is shown.
    if (d4deleted(messagetable)) {
      d4skip(messagetable, 1);
      continue;
    }
    // Skipping deleted records may have run past the last message of this key onto the next
    // recipient's, which must not be shown to this reader.
    if (!field_is(m_to, key)) {
      pass_end(last && mode == 1, "`b m`No messages.");
      return;
    }
    show_message(key);
    char answer = static_cast<char>(std::tolower(od_get_answer("DdNnSs")));
    if (answer == 'd') {
      d4delete(messagetable);
      d4flush(messagetable);
      od_set_cursor(22, 1);
      od_printf("`b m`Message Deleted.");
      anykey();
      // No skip is needed here: the record is still current but now marked deleted, so the top of
      // the loop moves past it.
      continue;
    }
    // Stop ends the pass for this key only; message_read still goes on to the remaining keys.
    if (answer == 's') return;
    d4skip(messagetable, 1);
    if (d4eof(messagetable)) return;
    if (!field_is(m_to, key)) {
      pass_end(last, "`b m`No more messages.");
      return;
    }
  }
}

}  // namespace

void openmessage() {
  messagetable = open_table("message", TABLE_SHARED,
                            {{&m_from, "m_from"}, {&m_to, "m_to"}, {&m_type, "m_type"}, {&m_message, "m_message"}});
  m_totag = comm_tag(messagetable, "m_to");
  d4tag_select(messagetable, m_totag);
  d4top(messagetable);
}

void closemessage() {
  if (messagetable == nullptr) return;
  d4close(messagetable);
  messagetable = nullptr;
  m_from = m_to = m_type = m_message = nullptr;
  m_totag = nullptr;
}

void messagecall(int type) {
  switch (type) {
    case MESSAGE_CHECK: message_check(); break;
    case MESSAGE_READ: message_read(1); break;
    case MESSAGE_LEAVE: message_leave(); break;
    case MESSAGE_RESET: resetmessage(); break;
    default: unknown_operation("messagecall", type); break;
  }
}

void message_save(int open, const char* to, const char* text, int type) {
  // With any other value of open the table must already be open, as it is when message_leave calls
  // with 0, and it stays open afterwards.
  if (open == 1) openmessage();
  char from[13];
  f4ncpy(p_alias, from, sizeof from);
  char key[13];
  pad_key(key, to);
  char stored[kMessageText + 1];
  std::strncpy(stored, text, kMessageText);
  // strncpy writes no terminator when the text fills all kMessageText characters, so it is set by
  // hand.
  stored[kMessageText] = '\0';
  d4append_start(messagetable, 0);
  d4blank(messagetable);
  f4memo_assign(m_message, stored);
  f4assign(m_from, from);
  f4assign(m_to, key);
  f4assign_int(m_type, type);
  d4append(messagetable);
  d4flush(messagetable);
  d4unlock(messagetable);
  if (open == 1) closemessage();
}

// Decides in order: a broadcast name is accepted without touching `players`, an empty name is
// refused, and anything else must match a live agent's whole alias. If "Bob" is typed and the seek
// lands on "Bobby", the comparison of the trimmed names fails and the result is 0.
int message_recipient_exists(const char* alias) {
  char wanted[13];
  std::strncpy(wanted, alias, 12);
  wanted[12] = '\0';
  c4trim_n(wanted, sizeof wanted);
  if (is_broadcast(wanted)) return 1;
  if (wanted[0] == '\0') return 0;
  d4tag_select(players, p_aliastag);
  d4top(players);
  // The store's seek matches on the typed characters: a beginning of an
  // alias lands on that agent, and a message kept under the beginning would
  // reach nobody. Only the whole alias counts.
  if (d4seek(players, wanted) != r4found) return 0;
  char found[13];
  f4ncpy(p_alias, found, sizeof found);
  c4trim_n(found, sizeof found);
  return std::strcmp(found, wanted) == 0 && !d4deleted(players) ? 1 : 0;
}

int message_to_agent(const char* alias, const char* text, int type) {
  int exists = message_recipient_exists(alias);
  // Runs before the result is tested, so both outcomes leave the caller's record current;
  // message_save also takes the sender from p_alias of that record.
  seekplayer();
  if (!exists) return 1;
  char to[13];
  std::strncpy(to, alias, 12);
  to[12] = '\0';
  c4trim_n(to, sizeof to);
  message_save(1, to, text, type);
  return 0;
}

void message_leave() {
  openmessage();
  colormitem(14);
  clearscreen(17);
  od_set_cursor(17, 1);
  od_printf("`b r`To: ");
  input_field(17, 5, 12);
  colormitem(15);
  char to[13] = "";
  od_input_str(to, 12, ' ', 'z');
  od_set_cursor(17, 5 + static_cast<int>(std::strlen(to)));
  od_clr_line();
  int accepted = message_recipient_exists(to);
  // The lookup has moved `players`; the sender's alias is read from it later.
  seekplayer();
  if (!accepted) {
    talk(212, 17, 1);
    anykey();
  } else {
    colormitem(14);
    od_set_cursor(21, 1);
    od_printf("`b y`Hit '`b r`Enter`b y`' to End Input.");
    input_field(18, 1, 240);
    colormitem(15);
    char text[241] = "";
    od_input_str(text, 240, ' ', 'z');
    clearset(21, 1);
    od_printf("`b y`(`b g`S`b y`)ave  (`b g`C`b y`)ancel");
    char answer = od_get_answer("CcSs");
    if (answer == 'S' || answer == 's') {
      // The recipient may have ended its agent on another node meanwhile.
      accepted = message_recipient_exists(to);
      seekplayer();
      if (accepted) {
        // Passes 0 because this function opened the table itself and closes it at the end.
        message_save(0, to, text, MESSAGE_WRITTEN);
      } else {
        talk(kRecipientGone, 22, 1);
        anykey();
      }
    }
  }
  clearscreen(17);
  closemessage();
}

void message_read(int mode) {
  openmessage();
  char keys[3][13];
  reader_keys(keys);
  // Only the third pass may report that there are no messages; otherwise a reader with mail under
  // one key would be told so for the others.
  for (int pass = 0; pass < 3; ++pass) read_pass(keys[pass], pass == 2, mode);
  closemessage();
  clearscreen(17);
}

// The search here decides only whether the notice appears. The reading follows in either case, and
// with mode 0 it stays silent when the keys hold nothing.
void message_check() {
  openmessage();
  char keys[3][13];
  reader_keys(keys);
  bool found = false;
  for (int k = 0; k < 3 && !found; ++k) {
    // The seek finds the first record under the key, which may be deleted; the loop below moves on
    // to a live one or out of the key's range.
    if (d4seek(messagetable, keys[k]) != r4found) continue;
    while (!d4eof(messagetable) && field_is(m_to, keys[k]) && d4deleted(messagetable)) d4skip(messagetable, 1);
    found = !d4eof(messagetable) && field_is(m_to, keys[k]) && !d4deleted(messagetable);
  }
  if (found) {
    clearset(15, 1);
    od_printf("`b r`You have been approached by `b g`Babbette's Messenger Service.");
  }
  // message_read opens the table again into the same global handles, so this one is closed first.
  closemessage();
  message_read(0);
}

void resetmessage() {
  openmessage();
  // Deleting only marks the records; d4pack afterwards removes them from the table.
  for (d4top(messagetable); !d4eof(messagetable); d4skip(messagetable, 1)) d4delete(messagetable);
  d4pack(messagetable);
  closemessage();
}
