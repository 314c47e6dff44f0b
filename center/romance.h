// The romance shop: room J of the center. Key A buys a gift for another
// agent (or for the buyer), chooses the words of its card and sends the
// gift as a message of type 4; the buyer earns the gift's romance points.
#pragma once

// Key A of room J (center/rooms.cpp).
void buyromance();

// Stores a card as a message of the romance type from the caller's agent to
// the agent of exactly `alias`: 0 when it was stored, 1 when no such agent
// exists (any more), and then nothing is stored; the caller's own record is
// current afterwards. The writer is the messages' (comm/message.h), a row
// comm registers from its own folder, once at start-up: comm's floor is
// above the center's (it registers rooms of the center). A second
// registration, or a card sent with none registered, is a program fault
// (share/fault.h); then nothing is stored and the answer is 1.
void register_card_writer(int (*write)(const char* alias, const char* text));
int send_card(const char* alias, const char* text);
