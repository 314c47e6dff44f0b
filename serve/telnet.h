// The server's side of the telnet protocol. The greeting asks the client to
// leave echo to the server, to drop go-ahead, to send 8-bit data, to say
// its window size and its terminal type (asked for once it agrees). What
// arrives is split into data and commands by the kit's telnet codec; the
// options asked for are agreed, every other option refused once (so no two
// ends can negotiate in a loop). A sub-negotiation longer than any option
// needs breaks the line: feed() answers false.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/door/telnet_codec.h"

namespace serve {

class TelnetCodec {
 public:
  static constexpr size_t kSubLimit = od::telnet::kSubLimit;

  // What the server sends first.
  static std::string greeting();
  // Data bytes to data, protocol replies to reply; false when the peer broke
  // the protocol's limits (the line should close).
  bool feed(std::string_view in, std::string& data, std::string& reply);
  // A data byte 255 is sent twice.
  static void escape(std::string_view data, std::string& wire) { od::telnet::escape(data, wire); }

  int width() const { return width_; }   // NAWS, 0 until told
  int height() const { return height_; }
  // The terminal type the client named (printable ASCII, at most 40
  // characters), "" until told.
  const std::string& terminal() const { return terminal_; }

 private:
  void command(unsigned char verb, unsigned char option, std::string& reply);
  void subnegotiation(const od::telnet::Command& c);
  od::telnet::Decoder decoder_;
  std::vector<od::telnet::Command> commands_;
  bool answered_[4][256] = {};  // WILL, WONT, DO, DONT sent for an option
  int width_ = 0, height_ = 0;
  std::string terminal_;
};

}  // namespace serve
