/*
 * Filters control bytes out of typed text and prints it without letting its colours spill over.
 */
#include "share/typed.h"

#include "platform/door/od.h"
#include "share/screen.h"

// width limits the bytes read, not those kept: with width 3, "a", byte 1, "bc" gives "ab".
void typed_copy(char* out, const char* text, int width, bool keep_breaks) {
  int n = 0;
  for (const char* p = text; *p && p - text < width; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    bool control = c < 32 || c == 127;
    if (control && !(keep_breaks && (c == '\n' || c == '\r'))) continue;
    out[n++] = static_cast<char>(c);
  }
  out[n] = '\0';
}

void show_typed_in(const char* format, const char* text) {
  od_printf(format, text);
  // A colour code the text left open must not colour what follows it.
  od_set_attrib(current_foreground + 16 * current_background);
}

void show_typed(const char* text) { show_typed_in("%s", text); }
