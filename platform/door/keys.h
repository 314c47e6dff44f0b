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

}  // namespace od
