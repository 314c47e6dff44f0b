// comm in the game: the phone's table, key, poll between steps and login
// step; the news and the message check after login; the split-screen chat;
// and the rooms of the center that read and write messages, the board and
// the news.
#include "center/romance.h"
#include "center/rooms.h"
#include "comm/comm.h"
#include "comm/message.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/startup.h"

namespace {

key_answer phone_key(int) {
  phonecall(PHONE_MENU);
  return KEY_DONE;
}

// True when the poll moved the agent's read position (passed or showed a
// record).
bool phone_event() {
  const long before = f4long(p_phonenum);
  phonecall(PHONE_POLL);
  return f4long(p_phonenum) != before;
}

void phone_open() { phonecall(PHONE_OPEN); }
void phone_logon() { phonecall(PHONE_LOGON); }
void login_news() { newscall(NEWS_READ); }
void login_messages() { messagecall(MESSAGE_CHECK); }
int write_card(const char* alias, const char* text) { return message_to_agent(alias, text, MESSAGE_ROMANCE); }

void read_messages() {
  messagecall(MESSAGE_READ);
  bottommenu();
}

void leave_message() {
  messagecall(MESSAGE_LEAVE);
  bottommenu();
}

void todays_news() {
  newscall(NEWS_READ);
  redraw();
}

}  // namespace

void comm_register() {
  register_start_step(START_OPEN_TABLES, phone_open);
  register_start_step(START_NEWS, login_news);
  register_start_step(START_MESSAGES, login_messages);
  register_chat(fullscreen_chat);
  register_card_writer(write_card);
  register_key('*', phone_key);
  register_event(EVENT_PHONE, phone_event);
  register_login_step(phone_logon);
  add_room_action('E', 'A', chat_read);      // the lounge: the board
  add_room_action('G', 'A', read_messages);  // the messages desk
  add_room_action('G', 'B', leave_message);
  add_room_action('H', 'E', todays_news);    // the office
}
