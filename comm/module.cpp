// comm in the game: the phone's table, key, poll between steps and login
// step; the news and the message check after login; the split-screen chat;
// and the rooms of the center whose keys read and write messages, the board
// and the news (the lounge, the messages desk and the office), one row each.
#include "center/center.h"
#include "center/romance.h"
#include "center/rooms.h"
#include "comm/board.h"
#include "comm/comm.h"
#include "comm/message.h"
#include "core/commands.h"
#include "core/events.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/startup.h"
#include "scores/destroyers.h"
#include "scores/rankings.h"
#include "scores/ranks.h"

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

void rankings() { scores(1); }
void destroyers_roll() { destroycall(DESTROY_SHOW); }
void handbook() {
  help();
  redraw();
}

// The rooms of the center whose keys read the board, the messages and the
// news; the center's other rooms are in center/rooms.cpp.
constexpr center_room kRooms[] = {
    {.code = 'E', .menu = {{151, 2}}, .actions = {{'A', chat_read}, {'B', whatnew}}},  // the lounge
    {.code = 'G',  // the messages desk
     .menu = {{156, 2}},
     .actions = {{'A', read_messages}, {'B', leave_message}, {'C', rankings}}},
    {.code = 'H',  // the office
     .menu = {{155, 2}},
     .actions = {{'A', terminate},
                 {'B', rank_scores},
                 {'C', destroyers_roll},
                 {'D', handbook},
                 {'E', todays_news}}},
};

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
  register_rooms(kRooms);
}
