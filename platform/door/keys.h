// Input decoding: bytes from a line become keys. Arrow, Home, End, Page Up
// and Page Down sequences become the keypad digits 8 2 4 6 7 1 9 3 (so a
// caller without a keypad can walk); function keys become OD_KEY_F1...;
// other sequences are dropped. A lone Escape is Escape once no sequence
// follows within a short time. CR, LF, CR LF, LF CR and CR NUL are one
// Enter, delivered as '\r'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace od {

constexpr int kKeyF1 = 0x101;  // F1..F10 are kKeyF1 .. kKeyF1 + 9

class KeyDecoder {
 public:
  static constexpr long kEscapeWaitMs = 100;

  // Bytes that arrived at now_ms; finished keys are appended to keys.
  void feed(std::string_view bytes, long now_ms, std::vector<int>& keys);
  // Ends a lone Escape that has waited long enough.
  void tick(long now_ms, std::vector<int>& keys);
  bool waiting() const { return !seq_.empty(); }

 private:
  void byte(unsigned char c, std::vector<int>& keys);
  void finish_sequence(std::vector<int>& keys);
  std::string seq_;  // an escape sequence being read, ESC included
  long seq_start_ = 0;
  long now_ = 0;
  int swallow_ = -1;  // the byte that would complete an Enter pair
};

// The telnet protocol on a socket line: commands are taken out of what
// arrives (IAC IAC is a data byte 255), and a data byte 255 going out is
// doubled. A window-size report (NAWS) is kept: the host that holds the
// caller's connection may pass the caller's reports on.
class TelnetFilter {
 public:
  static constexpr size_t kSubLimit = 64;  // longer sub-negotiations are skipped

  void feed(std::string_view in, std::string& data);
  static void escape(std::string_view out, std::string& wire);

  int width() const { return width_; }  // 0 until a report came
  int height() const { return height_; }
  // How many window-size reports have come: a change of it is a new one.
  unsigned long size_reports() const { return size_reports_; }

 private:
  void subnegotiation();
  enum State { kData, kCommand, kOption, kSub, kSubCommand } state_ = kData;
  std::string sub_;
  bool sub_over_ = false;
  int width_ = 0, height_ = 0;
  unsigned long size_reports_ = 0;
};

}  // namespace od
