// A UTF-8 caller's keys to the code page 437 the game reads. ASCII passes;
// a character the code page has becomes its byte; any other character, a
// broken sequence or half of one is dropped (the rest of the line stays).
#pragma once

#include <string>
#include <string_view>

namespace serve {

class Utf8Keys {
 public:
  void feed(std::string_view in, std::string& cp437);

 private:
  char32_t cp_ = 0;
  int need_ = 0;  // continuation bytes still to come
  int length_ = 0;
};

}  // namespace serve
