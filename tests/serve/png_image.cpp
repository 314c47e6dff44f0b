/*
 * Turns PNG bytes held in memory into rows of RGB pixels, and finds the box around one colour in
 * them.
 */
#include "tests/serve/png_image.h"

#include <png.h>

#include <cstring>

namespace serve_fixture {

bool decode_png(const std::string& png, Image& image) {
  png_image p;
  std::memset(&p, 0, sizeof p);
  p.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&p, png.data(), png.size())) return false;
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it.
  p.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(p));
  if (!png_image_finish_read(&p, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&p);
    return false;
  }
  image.width = static_cast<int>(p.width);
  image.height = static_cast<int>(p.height);
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
  return true;
}

bool bounding_box(const Image& image, Rgb c, Box& box) {
  // Starts inside out, so the first match sets all four edges. Without a match right stays -1,
  // which is what the return value tests.
  box = Box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.at(x, y) == c) {
        if (x < box.left) box.left = x;
        if (x > box.right) box.right = x;
        if (y < box.top) box.top = y;
        if (y > box.bottom) box.bottom = y;
      }
  return box.right >= 0;
}

}  // namespace serve_fixture
