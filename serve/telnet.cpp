#include "serve/telnet.h"

namespace serve {

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;
constexpr unsigned char TTYPE_IS = 0, TTYPE_SEND = 1;

std::string cmd(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

std::string TelnetCodec::greeting() {
  return cmd(WILL, ECHO) + cmd(WILL, SGA) + cmd(DO, SGA) + cmd(WILL, BINARY) + cmd(DO, BINARY) + cmd(DO, NAWS) +
         cmd(DO, TTYPE);
}

void TelnetCodec::escape(std::string_view data, std::string& wire) {
  for (char c : data) {
    wire += c;
    if (static_cast<unsigned char>(c) == IAC) wire += c;
  }
}

void TelnetCodec::command(unsigned char verb, unsigned char option, std::string& reply) {
  // What the server offers (WILL) and asks for (DO) in its greeting; a client
  // that agrees needs no answer, one that asks for anything else is refused.
  auto send_once = [&](unsigned char v) {
    bool& sent = answered_[v - WILL][option];
    if (sent) return;
    sent = true;
    reply += cmd(v, option);
  };
  bool we_offer = option == ECHO || option == SGA || option == BINARY;
  bool we_ask = option == SGA || option == BINARY || option == NAWS || option == TTYPE;
  switch (verb) {
    case DO:
      if (!we_offer) send_once(WONT);
      break;
    case WILL:
      if (!we_ask) {
        send_once(DONT);
      } else if (option == TTYPE && !answered_[DO - WILL][TTYPE]) {
        // Agreed: the type is asked for, once.
        answered_[DO - WILL][TTYPE] = true;
        reply += std::string{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(TTYPE),
                             static_cast<char>(TTYPE_SEND), static_cast<char>(IAC), static_cast<char>(SE)};
      }
      break;
    default:  // WONT and DONT: the client's right; nothing to say
      break;
  }
}

void TelnetCodec::subnegotiation() {
  if (sub_.size() >= 5 && static_cast<unsigned char>(sub_[0]) == NAWS) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(sub_[i]); };
    width_ = byte(1) << 8 | byte(2);
    height_ = byte(3) << 8 | byte(4);
  } else if (sub_.size() >= 2 && static_cast<unsigned char>(sub_[0]) == TTYPE &&
             static_cast<unsigned char>(sub_[1]) == TTYPE_IS) {
    std::string name;
    for (size_t i = 2; i < sub_.size() && name.size() < 40; ++i)
      if (sub_[i] > ' ' && sub_[i] < 127) name += sub_[i];
    terminal_ = name;
  }
  sub_.clear();
}

bool TelnetCodec::feed(std::string_view in, std::string& data, std::string& reply) {
  for (unsigned char c : in) {
    switch (state_) {
      case kData:
        if (c == IAC)
          state_ = kIac;
        else
          data += static_cast<char>(c);
        break;
      case kIac:
        if (c == IAC) {
          data += static_cast<char>(c);
          state_ = kData;
        } else if (c >= WILL) {
          verb_ = c;
          state_ = kOption;
        } else if (c == SB) {
          sub_.clear();
          state_ = kSub;
        } else {
          state_ = kData;  // one-byte commands (NOP, AYT, GA, ...) mean nothing here
        }
        break;
      case kOption:
        command(verb_, c, reply);
        state_ = kData;
        break;
      case kSub:
        if (c == IAC) {
          state_ = kSubIac;
        } else {
          if (sub_.size() >= kSubLimit) return false;
          sub_ += static_cast<char>(c);
        }
        break;
      case kSubIac:
        if (c == SE) {
          subnegotiation();
          state_ = kData;
        } else {
          // IAC IAC inside is a data byte 255 of the option.
          if (sub_.size() >= kSubLimit) return false;
          if (c == IAC) sub_ += static_cast<char>(c);
          state_ = kSub;
        }
        break;
    }
  }
  return true;
}

}  // namespace serve
