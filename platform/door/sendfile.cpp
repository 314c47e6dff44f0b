// Sending a file unchanged: its bytes go to the caller as they are (ANSI
// pictures, text), the shadow follows by reading the same codes, and with
// page pausing on the caller is asked "Continue? [Y/n/=]" after each
// screenful of lines. A screenful leaves the last two rows free, and every
// further page starts on a cleared screen, so the last page never runs under
// the prompt that the program shows after the file.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/door/cp437.h"
#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

// A file for a UTF-8 caller: escape sequences and the bytes an ANSI-BBS
// terminal acts on (BEL, BS, TAB, LF, CR, ESC) pass as they are; every other
// byte is a code page 437 picture (☺ is 1, ♦ is 4, ▲ is 30) and goes as its
// UTF-8 form. `in_escape` carries a sequence cut between two pieces.
std::string file_bytes_to_utf8(std::string_view bytes, bool& in_escape) {
  std::string out;
  for (unsigned char c : bytes) {
    if (in_escape) {
      out += static_cast<char>(c);
      // ESC [ parameters... final; a lone ESC x ends at once.
      if (c != '[' && c >= 0x40 && c <= 0x7E) in_escape = false;
      continue;
    }
    switch (c) {
      case 27:
        in_escape = true;
        out += static_cast<char>(c);
        break;
      case 0:
        break;
      case 7: case 8: case 9: case 10: case 13:
        out += static_cast<char>(c);
        break;
      default:
        if (c < 32 || c >= 127)
          append_utf8_glyph(out, c);
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

void send_raw(std::string_view bytes, bool& in_escape) {
  Kit& k = kit();
  flush(true, false);  // the caller's screen is up to date before the file's bytes
  k.emu_parser.feed(bytes, k.shadow);
  if (k.remote.open()) {
    if (od_control.remote_utf8) {
      k.remote.write(file_bytes_to_utf8(bytes, in_escape));
    } else {
      k.remote.write(bytes);
    }
    // The terminal read the same codes: it shows what the shadow shows.
    if (k.remote_emulation != Emulation::plain) k.remote_encoder.assume(k.shadow);
  }
  flush(false, true);
}

// Asks whether to go on; false to stop, and sets nonstop for '='.
bool ask_continue(bool& nonstop) {
  Kit& k = kit();
  int attr = k.shadow.attr();
  const char* prompt = "Continue? [Y/n/=]";
  od_disp_str(prompt);
  char answer = od_get_answer("YyNn=\r");
  // Take the prompt away again.
  for (size_t i = 0; prompt[i]; ++i) od_disp_str("\b \b");
  k.shadow.set_attr(attr);
  if (answer == '=') nonstop = true;
  return answer != 'N' && answer != 'n';
}

}  // namespace

}  // namespace od

bool od_send_file(const char* filename) {
  od::ensure_started();
  if (!filename) return false;
  std::ifstream in(filename, std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Text after a DOS end-of-file mark (a SAUCE record) is not shown.
  size_t eof = data.find('\x1a');
  if (eof != std::string::npos) data.resize(eof);

  bool nonstop = !od_control.page_pausing;
  bool in_escape = false;
  int page = std::max(1, std::min(od_control.user_screen_rows, od::kCallerRows) - 2);
  int lines = 0;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.size();
    if (!nonstop) {
      size_t lf = data.find('\n', start);
      if (lf != std::string::npos) end = lf + 1;
    }
    od::send_raw(std::string_view(data).substr(start, end - start), in_escape);
    start = end;
    od::kernel_pass(0);
    if (!nonstop && end <= data.size() && data[end - 1] == '\n' && ++lines >= page && start < data.size()) {
      lines = 0;
      if (!od::ask_continue(nonstop)) break;
      od_clr_scr();
    }
  }
  od::flush();
  return true;
}
