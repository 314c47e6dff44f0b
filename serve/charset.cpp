#include "serve/charset.h"

#include <map>

#include "platform/door/cp437.h"

namespace serve {

namespace {

// The pictures of bytes 128-255; the control range stays controls, typed
// as they are.
const std::map<char32_t, unsigned char>& upper_half() {
  static const std::map<char32_t, unsigned char> table = [] {
    std::map<char32_t, unsigned char> t;
    for (int b = 128; b < 256; ++b) t[od::cp437_unicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
    return t;
  }();
  return table;
}

}  // namespace

void Utf8Keys::feed(std::string_view in, std::string& cp437) {
  for (unsigned char c : in) {
    if (need_ > 0) {
      if ((c & 0xC0) == 0x80) {
        cp_ = cp_ << 6 | (c & 0x3F);
        if (--need_ == 0) {
          static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
          auto it = upper_half().find(cp_);
          if (cp_ >= least[length_] && it != upper_half().end()) cp437 += static_cast<char>(it->second);
        }
        continue;
      }
      need_ = 0;  // half a sequence: dropped, and c starts afresh
    }
    if (c < 0x80) {
      cp437 += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0) {
      cp_ = c & 0x1F, need_ = 1, length_ = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp_ = c & 0x0F, need_ = 2, length_ = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp_ = c & 0x07, need_ = 3, length_ = 4;
    }
    // A lone continuation byte or 0xF8-0xFF: dropped.
  }
}

}  // namespace serve
