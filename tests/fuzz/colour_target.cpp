/*
 * Runs any bytes through the colour-code reader, once with its special characters and once
 * without, then through the colour-word parser. A broken promise ends in abort, which a fuzzer or
 * the mutation test sees as a crash; a normal return means the input passed.
 */
#include <cstdlib>
#include <cstring>

#include "platform/door/colour.h"
#include "tests/fuzz/targets.h"

namespace fuzz {

namespace {

// The sink checks what the reader promises: every text run lies inside the
// input, every attribute is a byte.
class CheckingSink : public od::ColourSink {
 public:
  CheckingSink(const char* begin, size_t size) : begin_(begin), end_(begin + size) {}
  void text(std::string_view run) override {
    // An empty run may point anywhere, so only runs with text are held to the bounds.
    if (!run.empty() && (run.data() < begin_ || run.data() + run.size() > end_)) std::abort();
  }
  void attribute(int attr) override {
    if (attr < 0 || attr > 255) std::abort();
  }

 private:
  const char* begin_;
  const char* end_;
};

const od::ColourNames& names() {
  // The table is filled on the first call and shared by later ones, so the words are not copied
  // for each input.
  static od::ColourNames n = {};
  static bool filled = false;
  if (!filled) {
    const char* words[12] = {"BLACK", "BLUE", "GREEN", "CYAN", "RED", "MAGENTA",
                             "YELLOW", "WHITE", "BROWN", "GREY", "BRIGHT", "FLASHING"};
    for (int i = 0; i < 12; ++i) std::strcpy(n[i], words[i]);
    filled = true;
  }
  return n;
}

}  // namespace

int colour_codes(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  // The sink must get the same buffer as the readers, since it compares addresses, not contents.
  CheckingSink sink(text, size);
  od::apply_colour_codes(std::string_view(text, size), names(), '`', '@', sink);
  // The colour character and delimiter may be switched off.
  od::apply_colour_codes(std::string_view(text, size), names(), 0, 0, sink);
  int attr = od::colour_words_attribute(std::string_view(text, size), names());
  if (attr < 0 || attr > 255) std::abort();
  return 0;
}

std::vector<std::string> colour_seeds() {
  return {"`bright yellow`Hello `red on blue flashing`world`", "@\x1f" "text@", "`grey brown black white`",
          "``@@`", "`B R I G H T`\t`bright\tcyan`", std::string("`") + std::string(200, 'x')};
}

}  // namespace fuzz
