/*
 * Decodes a byte stream one byte at a time, keeping its state between calls so that a sequence
 * split over two reads still becomes one key. feed() passes each byte to byte(), which either
 * emits a key or gathers an escape sequence until sequence_done() lets finish_sequence() translate
 * it. tick() must be called regularly with the same clock as feed(), as it ends what no further
 * byte completes.
 */
#include "platform/door/keys.h"

#include <cstdlib>

namespace od {

namespace {

constexpr unsigned char kEsc = 27;

// A CSI "ESC [ params final" or SS3 "ESC O final" sequence as a key; 0 none.
int sequence_key(const std::string& s) {
  if (s.size() < 3) return 0;
  char intro = s[1];
  char final = s.back();
  // Letters count only without parameters: ESC [ A gives '8', while ESC [ 1 ; 5 A is longer and
  // ends as 0.
  if (intro == 'O' || (intro == '[' && s.size() == 3)) {
    switch (final) {
      case 'A': return '8';
      case 'B': return '2';
      case 'C': return '6';
      case 'D': return '4';
      case 'H': return '7';
      case 'F': return '1';
      case 'K': return '1';  // End on some BBS terminals
      case 'E': case 'G': return '5';
      default: break;
    }
    if (intro == 'O') {
      if (final >= 'P' && final <= 'S') return kKeyF1 + (final - 'P');
      if (final >= 'p' && final <= 'y') return '0' + (final - 'p');  // keypad in application mode
      if (final == 'M') return '\r';
    }
    return 0;
  }
  if (intro == '[' && s.size() == 4 && s[2] == '[' && final >= 'A' && final <= 'E')
    return kKeyF1 + (final - 'A');  // the Linux console's F1-F5
  if (intro == '[' && final == '~') {
    // atoi() stops at the first non-digit, so ESC [ 15 ~ yields 15, which is F5. The numbering
    // skips 16, so F6 starts at 17 in a range of its own.
    int n = std::atoi(s.c_str() + 2);
    switch (n) {
      case 1: case 7: return '7';
      case 4: case 8: return '1';
      case 5: return '9';
      case 6: return '3';
      case 11: case 12: case 13: case 14: case 15: return kKeyF1 + (n - 11);
      case 17: case 18: case 19: case 20: case 21: return kKeyF1 + 5 + (n - 17);
      default: return 0;
    }
  }
  return 0;
}

bool sequence_done(const std::string& s) {
  if (s.size() < 2) return false;
  if (s[1] == 'O') return s.size() >= 3;
  if (s[1] != '[') return true;
  if (s.size() < 3) return false;
  // The second '[' lies within the final-byte range tested below and would end the sequence one
  // letter early.
  if (s.size() == 3 && s[2] == '[') return false;  // ESC [ [ letter
  unsigned char last = static_cast<unsigned char>(s.back());
  if (s.size() == 4 && s[2] == '[') return true;
  return last >= 0x40 && last <= 0x7E;
}

}  // namespace

void KeyDecoder::finish_sequence(std::vector<int>& keys) {
  int k = sequence_key(seq_);
  seq_.clear();
  if (k) keys.push_back(k);
}

void KeyDecoder::byte(unsigned char c, std::vector<int>& keys) {
  if (!seq_.empty()) {
    if (seq_.size() == 1 && c != '[' && c != 'O') {
      // Not a sequence: the Escape stands alone and this byte is a key.
      seq_.clear();
      keys.push_back(kEsc);
    } else {
      seq_.push_back(static_cast<char>(c));
      // The length cap keeps line noise without a final byte from holding back input for good.
      if (sequence_done(seq_) || seq_.size() > 16) finish_sequence(keys);
      return;
    }
  }
  if (swallow_ >= 0) {
    int want = swallow_;
    // Reset before the comparison, so a pair is swallowed once: CR LF LF is two Enters, and so is
    // CR CR.
    swallow_ = -1;
    if (c == want || (want == '\n' && c == 0)) return;
  }
  switch (c) {
    case kEsc:
      seq_.assign(1, static_cast<char>(kEsc));
      seq_start_ = now_;
      return;
    case '\r':
      swallow_ = '\n';
      keys.push_back('\r');
      return;
    case '\n':
      swallow_ = '\r';
      keys.push_back('\r');
      return;
    case 0:
      return;
    default:
      keys.push_back(c);
  }
}

void KeyDecoder::feed(std::string_view bytes, long now_ms, std::vector<int>& keys) {
  now_ = now_ms;
  for (unsigned char c : bytes) byte(c, keys);
}

void KeyDecoder::tick(long now_ms, std::vector<int>& keys) {
  // The wait counts from the ESC byte, not from the last byte received.
  if (seq_.empty() || now_ms - seq_start_ < kEscapeWaitMs) return;
  if (seq_.size() == 1)
    keys.push_back(kEsc);
  // A sequence cut short is dropped; its bytes were never keys.
  seq_.clear();
}

}  // namespace od
