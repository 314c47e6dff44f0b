// A PNG file's pixels, for tests that check screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serve_fixture {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // row by row
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// Decodes a PNG file's bytes; false when they are not one.
bool decode_png(const std::string& png, Image& image);

// The smallest rectangle holding every pixel of colour c; false when none.
struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
bool bounding_box(const Image& image, Rgb c, Box& box);

}  // namespace serve_fixture
