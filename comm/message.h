// Messages: short texts one agent leaves for another, or for everybody
// ("All" or "ALL"), in the shared `message` table. Its tag m_to keeps the
// messages of one recipient together in the order they were written; the
// table is opened and closed by every operation.
#pragma once

#include "platform/table/d4.h"

// Operations of messagecall.
enum {
  MESSAGE_CHECK = 1,  // the log-on check, then the reading (start-up)
  MESSAGE_READ = 2,   // the reading at the message desk
  MESSAGE_LEAVE = 3,  // leave a message (the desk, the zone pack's transmitter)
  MESSAGE_RESET = 4,  // delete every message (the editor's game reset)
};

// m_type of a stored message.
enum { MESSAGE_WRITTEN = 1, MESSAGE_ROMANCE = 4 };

// The longest text stored: 240 typed characters, or a romance card.
constexpr int kMessageText = 241;

extern DATA4* messagetable;
extern FIELD4 *m_from, *m_to, *m_type, *m_message;
extern TAG4* m_totag;

void messagecall(int type);
// Opens the table (read-only opening off), binds the handles, selects tag
// m_to, top; closes it.
void openmessage();
void closemessage();
void message_check();
// mode 1 from the desk ("No messages." after the third pass), 0 at log-on.
void message_read(int mode);
void message_leave();
void resetmessage();

// Appends one message from the caller's agent: `to` blank-padded to 12,
// `text` cut to kMessageText. open = 1 opens and closes the table here.
void message_save(int open, const char* to, const char* text, int type);

// Sends a message from the caller's agent to the agent whose alias is
// exactly `alias` (trailing blanks aside), or to "All"/"ALL": the one way
// other areas send (the romance shop's gifts). Opens and closes the table.
// Returns 0 when it was stored, 1 when no such agent exists (any more):
// nothing is stored then. The `players` table is left on the caller's own
// record.
int message_to_agent(const char* alias, const char* text, int type);
// 1 when `alias` names a live agent exactly, or is "All" or "ALL". Moves
// the `players` table; the caller seeks its own record again.
int message_recipient_exists(const char* alias);
