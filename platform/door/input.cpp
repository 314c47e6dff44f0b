// Input operations: keys from both lines come through one queue; each key
// says whose it was (od_control.last_input).
#include <cctype>
#include <cstring>

#include "platform/door/kit.h"
#include "platform/door/od.h"

using od::kit;

int od_get_key(bool wait) {
  od::ensure_started();
  od::Kit& k = kit();
  od::flush();  // the caller sees everything before the kit waits for a key
  if (od_control.after_output) od_control.after_output();
  while (true) {
    od::kernel_pass(0);
    if (!k.keys.empty()) {
      od::Key key = k.keys.front();
      k.keys.pop_front();
      od_control.last_input = key.source;
      return key.code;
    }
    od::flush();  // what the sysop's keys drew meanwhile
    if (!wait) return 0;
    od::report_wait(OD_WAIT_KEY);
    od::kernel_pass(50);
    if (!k.keys.empty()) continue;
  }
}

char od_get_answer(const char* allowed) {
  od::ensure_started();
  if (!allowed || !*allowed) return 0;
  while (true) {
    int key = od_get_key(true);
    if (key <= 0 || key > 255) continue;
    for (const char* p = allowed; *p; ++p) {
      if (std::tolower(static_cast<unsigned char>(*p)) == std::tolower(key)) return *p;
    }
    // Enter arrives as CR; a list that names only LF takes it as LF.
    if (key == '\r' && std::strchr(allowed, '\n')) return '\n';
  }
}

void od_input_str(char* buffer, int max, unsigned char lo, unsigned char hi) {
  od_input_str_except(buffer, max, lo, hi, nullptr);
}

void od_input_str_except(char* buffer, int max, unsigned char lo, unsigned char hi,
                         const char* refused) {
  od::ensure_started();
  if (!buffer) return;
  if (max < 0) max = 0;
  int len = 0;
  buffer[0] = '\0';
  while (true) {
    int key = od_get_key(true);
    if (key == '\r') break;
    if (key == '\b' || key == 127) {
      if (len > 0) {
        buffer[--len] = '\0';
        od_disp_str("\b \b");
      }
      continue;
    }
    if (key < 0 || key > 255) continue;
    unsigned char c = static_cast<unsigned char>(key);
    if (c < lo || c > hi || len >= max) continue;
    if (refused != nullptr && c != '\0' && std::strchr(refused, c) != nullptr) continue;
    buffer[len++] = static_cast<char>(c);
    buffer[len] = '\0';
    od_putch(c);
  }
  od_disp_str("\n\r");
}

void od_clear_keybuffer() {
  od::ensure_started();
  od::kernel_pass(0);
  kit().keys.clear();
}
