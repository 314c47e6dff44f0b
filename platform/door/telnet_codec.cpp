/*
 * Splits an arriving telnet stream into data and commands with a state machine fed one byte at a
 * time, and builds framed bytes for the way out. The state and the half-built command stay in the
 * decoder between calls, so each line needs its own decoder, fed in order. The filter passes the
 * data on and keeps just the window size from the commands.
 */
#include "platform/door/telnet_codec.h"

namespace od::telnet {

void Decoder::sub_byte(unsigned char c) {
  if (!has_option_) {
    command_.option = c;
    has_option_ = true;
  } else if (command_.sub.size() + 1 < kSubLimit) {
    // The option counts towards the limit, so with kSubLimit 512 this holds at most 511 bytes;
    // later ones are dropped but still read, so the closing IAC SE is found.
    command_.sub += static_cast<char>(c);
  } else {
    command_.cut = true;
    overflowed_ = true;
  }
}

void Decoder::end_sub(std::vector<Command>& commands) {
  if (has_option_) commands.push_back(std::move(command_));
  command_ = Command();
  has_option_ = false;
}

void Decoder::feed(std::string_view in, std::string& data, std::vector<Command>& commands) {
  for (unsigned char c : in) {
    switch (state_) {
      case State::data:
        if (c == IAC)
          state_ = State::command;
        else
          data += static_cast<char>(c);
        break;
      case State::command:
        if (c == IAC) {
          data += static_cast<char>(c);
          state_ = State::data;
        } else if (c >= WILL) {
          // IAC was tested first, so only 251 to 254 get here.
          command_.verb = c;
          state_ = State::option;
        } else if (c == SB) {
          command_ = Command{SB};
          has_option_ = false;
          state_ = State::sub;
        } else {
          commands.push_back(Command{c});
          state_ = State::data;
        }
        break;
      case State::option:
        command_.option = c;
        commands.push_back(std::move(command_));
        command_ = Command();
        state_ = State::data;
        break;
      case State::sub:
        if (c == IAC)
          state_ = State::sub_command;
        else
          sub_byte(c);
        break;
      case State::sub_command:
        if (c == SE) {
          end_sub(commands);
          state_ = State::data;
        } else {
          if (c == IAC) sub_byte(c);
          state_ = State::sub;
        }
        break;
    }
  }
}

void escape(std::string_view data, std::string& wire) {
  for (char c : data) {
    wire += c;
    if (static_cast<unsigned char>(c) == IAC) wire += c;
  }
}

std::string command(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(IAC), static_cast<char>(verb), static_cast<char>(option)};
}

std::string subnegotiation(unsigned char option, std::string_view bytes) {
  std::string wire{static_cast<char>(IAC), static_cast<char>(SB), static_cast<char>(option)};
  // Only the payload is doubled: 255 columns give bytes 0 and 255, sent as 0, 255, 255, while the
  // framing IACs stay single.
  escape(bytes, wire);
  wire += static_cast<char>(IAC);
  wire += static_cast<char>(SE);
  return wire;
}

std::string window_size_report(int cols, int rows) {
  std::string size;
  for (int v : {cols, rows}) {
    size += static_cast<char>(v >> 8 & 0xff);
    size += static_cast<char>(v & 0xff);
  }
  return subnegotiation(kWindowSize, size);
}

bool window_size(const Command& c, int& cols, int& rows) {
  if (c.verb != SB || c.option != kWindowSize || c.cut || c.sub.size() != 4) return false;
  // Where char is signed, a byte of 200 would otherwise read as -56 and spoil the size.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(c.sub[i]); };
  cols = byte(0) << 8 | byte(1);
  rows = byte(2) << 8 | byte(3);
  return true;
}

}  // namespace od::telnet

namespace od {

void TelnetFilter::feed(std::string_view in, std::string& data) {
  // The decoder appends, so without this the previous read's reports would count again.
  commands_.clear();
  decoder_.feed(in, data, commands_);
  for (const telnet::Command& c : commands_) {
    // A command that is no valid report leaves the last size untouched; of two reports in one
    // read, the later wins and both count.
    if (!telnet::window_size(c, width_, height_)) continue;
    ++size_reports_;
  }
}

}  // namespace od
