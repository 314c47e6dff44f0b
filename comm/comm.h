// Communication between agents: Babbette's Messenger Service (the `message`
// table), the news of the day (`news`), the node phone (`phone`), the
// conversation board of the lounge (`chat`) and the sysop's split-screen
// chat. Nodes never talk directly: they meet in these shared tables.
// `phone` stays open for the run; the others are opened and closed by each
// operation. Everything a caller typed is shown on other callers' screens
// as data (share/typed.h).
#pragma once

#include "comm/board.h"
#include "comm/message.h"
#include "comm/news.h"
#include "comm/phone.h"
#include "comm/splitchat.h"

// Registers with start-up the phone's table (kept open for the run), the
// news right after login, the message check and the split-screen chat;
// with the loop the phone's key ("*"), its poll between steps and its
// login step; and the center's rooms for the board (the lounge, E A), the
// messages (G A and B) and the news (the office, H E); and with the romance
// shop the writer of its cards. Called once by the program's entry, after
// the center has registered its rooms.
void comm_register();
