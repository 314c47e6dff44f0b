// The page at /play: an 80 x 25 xterm.js terminal in the PC's sixteen
// colours, joined to the server by a WebSocket on /ws. The terminal is as
// large as the window lets it be in whole font sizes, made again on every
// resize and rotation, never clipped; a touch screen gets a keypad (the
// eight directions, Enter, Esc, Space, Y, N, the menu keys of the screen
// shown, and the phone's own keyboard). "Connecting" and "call ended" show
// over the terminal, the latter with a button that calls again. Every script
// and font comes from this server.
#pragma once

#include <string>

namespace serve {

// The font the page uses where the server has it: the IBM VGA 9 x 16 of
// Debian's fonts-pc.
inline constexpr const char* kPcFontFile = "/usr/share/fonts/pc/Px_IBM_VGA9.ttf";

// The page; the title is the board's name, the font the PC's when pc_font.
std::string web_page(const std::string& system_name, bool pc_font);
// The pages' icon (SVG).
const std::string& web_icon();

}  // namespace serve
