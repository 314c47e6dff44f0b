// Sending a file (ANSI pictures, text): the shadow reads its codes and the
// caller receives the result like any other output, in the caller's own
// emulation and character set; with page pausing on the caller is asked
// "Continue? [Y/n/=]" after each screenful of lines. A screenful leaves the last two rows free, and every
// further page starts on a cleared screen, so the last page never runs under
// the prompt that the program shows after the file.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

// A piece of the file: its codes act on the shadow like any other output,
// and the encoder sends the caller the codes of the caller's emulation.
void send_piece(std::string_view bytes) {
  Kit& k = kit();
  k.emu_parser.feed(bytes, k.shadow);
  plain_emu(bytes);
  changed();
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
  int page = std::max(1, std::min(od_control.user_screen_rows, od::kCallerRows) - 2);
  int lines = 0;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.size();
    if (!nonstop) {
      size_t lf = data.find('\n', start);
      if (lf != std::string::npos) end = lf + 1;
    }
    od::send_piece(std::string_view(data).substr(start, end - start));
    start = end;
    od::kernel_pass(0);
    if (!nonstop && end <= data.size() && data[end - 1] == '\n' && ++lines >= page && start < data.size()) {
      lines = 0;
      if (!od::ask_continue(nonstop)) break;
      // The next page starts on a cleared screen; after "=" the rest runs
      // on below what is shown, scrolling, as one text.
      if (!nonstop) od_clr_scr();
    }
  }
  od::changed();
  return true;
}
