#include "serve/telnet.h"

namespace serve {

namespace {

using od::telnet::Command;
using od::telnet::DO;
using od::telnet::DONT;
using od::telnet::kBinary;
using od::telnet::kEcho;
using od::telnet::kSuppressGoAhead;
using od::telnet::kTerminalType;
using od::telnet::kWindowSize;
using od::telnet::SB;
using od::telnet::WILL;
using od::telnet::WONT;

constexpr unsigned char kTypeIs = 0, kTypeSend = 1;

}  // namespace

std::string TelnetCodec::greeting() {
  return od::telnet::command(WILL, kEcho) + od::telnet::command(WILL, kSuppressGoAhead) +
         od::telnet::command(DO, kSuppressGoAhead) + od::telnet::command(WILL, kBinary) +
         od::telnet::command(DO, kBinary) + od::telnet::command(DO, kWindowSize) +
         od::telnet::command(DO, kTerminalType);
}

void TelnetCodec::command(unsigned char verb, unsigned char option, std::string& reply) {
  // What the server offers (WILL) and asks for (DO) in its greeting; a client
  // that agrees needs no answer, one that asks for anything else is refused.
  auto send_once = [&](unsigned char v) {
    bool& sent = answered_[v - WILL][option];
    if (sent) return;
    sent = true;
    reply += od::telnet::command(v, option);
  };
  bool we_offer = option == kEcho || option == kSuppressGoAhead || option == kBinary;
  bool we_ask = option == kSuppressGoAhead || option == kBinary || option == kWindowSize || option == kTerminalType;
  switch (verb) {
    case DO:
      if (!we_offer) send_once(WONT);
      break;
    case WILL:
      if (!we_ask) {
        send_once(DONT);
      } else if (option == kTerminalType && !answered_[DO - WILL][kTerminalType]) {
        // Agreed: the type is asked for, once.
        answered_[DO - WILL][kTerminalType] = true;
        reply += od::telnet::subnegotiation(kTerminalType, std::string(1, static_cast<char>(kTypeSend)));
      }
      break;
    default:  // WONT and DONT: the client's right; nothing to say
      break;
  }
}

void TelnetCodec::subnegotiation(const Command& c) {
  if (od::telnet::window_size(c, width_, height_)) return;
  if (c.option == kTerminalType && !c.sub.empty() && static_cast<unsigned char>(c.sub[0]) == kTypeIs) {
    std::string name;
    for (size_t i = 1; i < c.sub.size() && name.size() < 40; ++i)
      if (c.sub[i] > ' ' && c.sub[i] < 127) name += c.sub[i];
    terminal_ = name;
  }
}

bool TelnetCodec::feed(std::string_view in, std::string& data, std::string& reply) {
  commands_.clear();
  decoder_.feed(in, data, commands_);
  for (const Command& c : commands_) {
    if (c.verb == SB)
      subnegotiation(c);
    else if (c.verb >= WILL && c.verb <= DONT)
      command(c.verb, c.option, reply);
    // One-byte commands (NOP, AYT, GA, ...) mean nothing here.
  }
  return !decoder_.overflowed();
}

}  // namespace serve
