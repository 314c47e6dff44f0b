// Texts that callers typed (messages, phone lines, board lines, the
// aliases and names in them) and lines read from the shared tables, shown
// on other callers' screens. They are data: printed through "%s", so a
// per-cent sign is only a per-cent sign, while their colour codes act as
// the colour rules say; the colour they leave behind is taken back. Control
// bytes never reach a terminal.
#pragma once

// Copies at most `width` bytes of `text` into `out` (room for width + 1),
// leaving out every control byte and DEL. keep_breaks keeps line feeds and
// carriage returns (a romance card breaks its line with them).
void typed_copy(char* out, const char* text, int width, bool keep_breaks = false);
// Prints a text made by typed_copy at the cursor; afterwards the attribute
// is the remembered colour again (current_foreground, current_background).
void show_typed(const char* text);
// od_printf(format, text) with `text` a typed text: format has exactly one
// "%s"; the colour is taken back afterwards.
void show_typed_in(const char* format, const char* text);
