// The romance shop: room J of the center. Key A buys a gift for another
// agent (or for the buyer), chooses the words of its card and sends the
// gift as a message of type 4; the buyer earns the gift's romance points.
#pragma once

// Key A of room J (center/rooms.cpp).
void buyromance();

// Stores a card as a message of the romance type from the caller's agent to
// the agent of exactly `alias`: 0 when it was stored, 1 when no such agent
// exists (any more), and then nothing is stored; the caller's own record is
// current afterwards. It is the messages' writer (comm/message.h), wired in
// by the program's entry (core/areas.cpp): comm registers rooms of the
// center, so the center does not include comm.
extern int (*send_card)(const char* alias, const char* text);
