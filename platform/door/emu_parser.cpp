/*
 * Bytes in the caller's emulation are replayed onto a Shadow by a small state machine. feed takes
 * them one at a time: plain text and controls go straight to the shadow, while escape, AVATAR and
 * repeat sequences are gathered in params_ or avt_ until complete. Then csi, with sgr for colours,
 * or avatar turns them into cursor moves, attribute changes and blanks. Cursor and attribute live
 * in the shadow; the parser keeps only the unfinished sequence and a saved position.
 */
#include "platform/door/emu_parser.h"

#include <cstdlib>
#include <vector>

#include "platform/door/emulation.h"

namespace od {

namespace {

// An empty field becomes -1, so it can be told from a written 0: "5;;7" gives 5, -1, 7, and an
// empty string gives a single -1.
std::vector<int> numbers(const std::string& params) {
  std::vector<int> out;
  size_t i = 0;
  while (true) {
    size_t semi = params.find(';', i);
    std::string part = params.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
    out.push_back(part.empty() ? -1 : std::atoi(part.c_str()));
    if (semi == std::string::npos) break;
    i = semi + 1;
  }
  return out;
}

int arg(const std::vector<int>& v, size_t i, int fallback) {
  return i < v.size() && v[i] >= 0 ? v[i] : fallback;
}

// Bytes of AVATAR commands after ^V, by the command byte.
int avatar_length(unsigned char cmd) {
  switch (cmd) {
    case 1: return 2;  // ^V^A attr
    case 8: return 3;  // ^V^H row col
    default: return 1;
  }
}

}  // namespace

// The attribute is a PC text byte: bits 0-2 foreground, 8 bright, 0x70 background, 0x80 blink.
// Codes apply from left to right to a copy that is stored once at the end.
void EmuParser::sgr(Shadow& shadow) {
  int a = shadow.attr();
  for (int n : numbers(params_)) {
    // A missing parameter is -1 here, so a bare ESC[m resets as ESC[0m does.
    if (n <= 0) {
      a = 7;
    } else if (n == 1) {
      a |= 8;
    } else if (n == 5 || n == 6) {
      a |= 128;
    } else if (n == 22) {
      a &= ~8;
    } else if (n == 25) {
      a &= ~128;
    } else if (n == 7) {
      // Reverse swaps the two three-bit colours and leaves bright and blink in place: 0x1E becomes
      // 0x69.
      a = (a & 0x88) | ((a & 7) << 4) | ((a >> 4) & 7);
    } else if (n >= 30 && n <= 37) {
      a = (a & ~7) | ansi_colour(n - 30);
    } else if (n == 39) {
      a = (a & ~7) | 7;
    } else if (n >= 40 && n <= 47) {
      a = (a & ~0x70) | (ansi_colour(n - 40) << 4);
    } else if (n == 49) {
      a &= ~0x70;
    }
  }
  shadow.set_attr(a);
}

void EmuParser::csi(char final, Shadow& shadow) {
  std::vector<int> v = numbers(params_);
  int r = shadow.row(), c = shadow.col();
  switch (final) {
    case 'H': case 'f': shadow.move(arg(v, 0, 1), arg(v, 1, 1)); break;
    // max turns an explicit 0 into one step, as for a missing count.
    case 'A': shadow.move(r - std::max(1, arg(v, 0, 1)), c); break;
    case 'B': shadow.move(r + std::max(1, arg(v, 0, 1)), c); break;
    case 'C': shadow.move(r, c + std::max(1, arg(v, 0, 1))); break;
    case 'D': shadow.move(r, c - std::max(1, arg(v, 0, 1))); break;
    case 'J':
      if (arg(v, 0, 0) == 2) {
        shadow.clear();
      } else {
        // Partial clears: blank from or up to the cursor.
        int mode = arg(v, 0, 0);
        Cell blank{' ', static_cast<unsigned char>(shadow.attr())};
        for (int row = 1; row <= kCallerRows; ++row)
          for (int col = 1; col <= kCols; ++col) {
            bool after = row > r || (row == r && col >= c);
            // The cursor's own cell counts as after, so mode 1 has to add it back; both modes
            // blank it.
            if ((mode == 0 && after) || (mode == 1 && !after) || (mode == 1 && row == r && col == c))
              shadow.set_cell(row, col, blank);
          }
      }
      break;
    case 'K': {
      int mode = arg(v, 0, 0);
      Cell blank{' ', static_cast<unsigned char>(shadow.attr())};
      for (int col = 1; col <= kCols; ++col)
        if ((mode == 0 && col >= c) || (mode == 1 && col <= c) || mode == 2) shadow.set_cell(r, col, blank);
      break;
    }
    case 'm': sgr(shadow); break;
    case 's': saved_row_ = r; saved_col_ = c; break;
    case 'u': shadow.move(saved_row_, saved_col_); break;
    default: break;
  }
}

void EmuParser::avatar(Shadow& shadow) {
  unsigned char cmd = static_cast<unsigned char>(avt_[0]);
  switch (cmd) {
    // Setting an attribute drops blink, so command 2 must follow it to make text blink.
    case 1: shadow.set_attr(static_cast<unsigned char>(avt_[1]) & 0x7F); break;
    case 2: shadow.set_attr(shadow.attr() | 0x80); break;
    case 3: shadow.move(shadow.row() - 1, shadow.col()); break;
    case 4: shadow.move(shadow.row() + 1, shadow.col()); break;
    case 5: shadow.move(shadow.row(), shadow.col() - 1); break;
    case 6: shadow.move(shadow.row(), shadow.col() + 1); break;
    case 7: shadow.clear_eol(); break;
    case 8: shadow.move(static_cast<unsigned char>(avt_[1]), static_cast<unsigned char>(avt_[2])); break;
    default: break;
  }
}

void EmuParser::feed(std::string_view bytes, Shadow& shadow) {
  for (unsigned char b : bytes) {
    switch (state_) {
      case kText:
        if (b == 27) {
          state_ = kEsc;
        } else if (avatar_ && b == 0x16) {
          avt_.clear();
          state_ = kAvatar;
        } else if (avatar_ && b == 0x19) {
          avt_.clear();
          state_ = kRepeat;
        } else if (avatar_ && b == 0x0C) {
          // Set before the clear, so that the clear runs with attribute 3 in force.
          shadow.set_attr(3);
          shadow.clear();
        } else if (b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == 7) {
          shadow.control(b);
        } else if (b == 26) {
          // ^Z ends a DOS text file; nothing is shown.
        } else {
          shadow.put_glyph(b);
        }
        break;
      case kEsc:
        if (b == '[') {
          params_.clear();
          state_ = kCsi;
        } else {
          state_ = kText;
        }
        break;
      case kCsi:
        if ((b >= '0' && b <= '9') || b == ';' || b == '?' || b == '=') {
          // Past 32 bytes, parameters are dropped but still consumed, so a long sequence cannot
          // grow the buffer or spill onto the screen.
          if (params_.size() < 32) params_ += static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          csi(static_cast<char>(b), shadow);
          state_ = kText;
        } else if (b < 0x20 || b > 0x7E) {
          state_ = kText;  // not a sequence after all
        }
        break;
      case kAvatar:
        avt_ += static_cast<char>(b);
        // The length counts the command byte itself, so one-byte commands run at once.
        if (static_cast<int>(avt_.size()) >= avatar_length(static_cast<unsigned char>(avt_[0]))) {
          avatar(shadow);
          state_ = kText;
        }
        break;
      case kRepeat:
        avt_ += static_cast<char>(b);
        if (avt_.size() == 2) {
          // The count is read unsigned, giving 0 to 255 copies; 0 shows nothing.
          for (int i = 0; i < static_cast<unsigned char>(avt_[1]); ++i) shadow.put_glyph(static_cast<unsigned char>(avt_[0]));
          state_ = kText;
        }
        break;
    }
  }
}

}  // namespace od
