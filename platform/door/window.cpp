// Boxes, windows and scrolling: changes of whole areas of the shadow. A
// window keeps what it covers and gives it back when removed.
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "platform/door/kit.h"
#include "platform/door/od.h"

namespace od {

namespace {

// Single-line frame: corners, sides.
constexpr unsigned char kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr unsigned char kHorizontal = 0xC4, kVertical = 0xB3;

// Both edges are inclusive, counted from 1, and must lie in the caller's rows, so a box never
// reaches the status line below them. The strict comparisons ask for at least two columns and two
// rows: 5 to 6 passes, 5 to 5 does not, since the corners would fall on one cell.
bool valid_area(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= kCols && bottom <= kCallerRows && right > left && bottom > top;
}

// Writes straight into the shadow without checking the area; both callers run valid_area first.
// The loops leave out the corners, so no cell is set twice.
void frame(int left, int top, int right, int bottom, int attr) {
  Shadow& s = kit().shadow;
  auto a = static_cast<unsigned char>(attr);
  s.set_cell(top, left, Cell{kTopLeft, a});
  s.set_cell(top, right, Cell{kTopRight, a});
  s.set_cell(bottom, left, Cell{kBottomLeft, a});
  s.set_cell(bottom, right, Cell{kBottomRight, a});
  for (int c = left + 1; c < right; ++c) {
    s.set_cell(top, c, Cell{kHorizontal, a});
    s.set_cell(bottom, c, Cell{kHorizontal, a});
  }
  for (int r = top + 1; r < bottom; ++r) {
    s.set_cell(r, left, Cell{kVertical, a});
    s.set_cell(r, right, Cell{kVertical, a});
  }
}

// The cells are kept row by row, left to right, with the border included. The last three values
// are the cursor place and attribute at creation, which od_window_remove puts back.
struct Window {
  int left, top, right, bottom;
  std::vector<Cell> saved;
  int row, col, attr;
};

// A list, because od_window_create hands out the address of an element as the handle: adding or
// erasing other windows must not move it.
std::list<Window>& windows() {
  static std::list<Window> w;
  return w;
}

}  // namespace

}  // namespace od

using od::kit;

bool od_draw_box(int left, int top, int right, int bottom) {
  od::ensure_started();
  if (!od::valid_area(left, top, right, bottom)) return false;
  od::frame(left, top, right, bottom, kit().shadow.attr());
  od::changed();
  return true;
}

void* od_window_create(int left, int top, int right, int bottom, const char* title, int board_attrib,
                       int title_attrib, int insides_attrib, int) {
  od::ensure_started();
  if (!od::valid_area(left, top, right, bottom)) return nullptr;
  od::Shadow& s = kit().shadow;
  // The cells must be copied before the frame is drawn, or removal would give back the window
  // itself.
  od::Window w{left, top, right, bottom, {}, s.row(), s.col(), s.attr()};
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) w.saved.push_back(s.cell(r, c));
  od::frame(left, top, right, bottom, board_attrib);
  auto inside = static_cast<unsigned char>(insides_attrib);
  for (int r = top + 1; r < bottom; ++r)
    for (int c = left + 1; c < right; ++c) s.set_cell(r, c, od::Cell{' ', inside});
  if (title && *title) {
    std::string t = std::string(" ") + title + " ";
    int room = right - left - 1;
    if (static_cast<int>(t.size()) > room) t.resize(static_cast<size_t>(room));
    // Centred between the corners. With left 10 and right 31 the room is 20; "Help" with its two
    // blanks takes 6, so it starts at 11 + 7 = 18. A longer title was cut to the room above.
    int start = left + 1 + (room - static_cast<int>(t.size())) / 2;
    for (size_t i = 0; i < t.size(); ++i)
      s.set_cell(top, start + static_cast<int>(i),
                 od::Cell{static_cast<unsigned char>(t[i]), static_cast<unsigned char>(title_attrib)});
  }
  od::changed();
  od::windows().push_back(std::move(w));
  return &od::windows().back();
}

// The handle is only compared with the addresses in the list, so null or a handle without a window
// gives false. Windows that overlap should go in reverse order of creation, since the saved cells
// overwrite whatever now stands in the area.
bool od_window_remove(void* window) {
  od::ensure_started();
  auto& list = od::windows();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (&*it != window) continue;
    od::Shadow& s = kit().shadow;
    size_t i = 0;
    for (int r = it->top; r <= it->bottom; ++r)
      for (int c = it->left; c <= it->right; ++c) s.set_cell(r, c, it->saved[i++]);
    s.move(it->row, it->col);
    s.set_attr(it->attr);
    list.erase(it);
    od::changed();
    return true;
  }
  return false;
}

bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags) {
  od::ensure_started();
  // Unlike valid_area, a single row or column is accepted here.
  if (left < 1 || top < 1 || right > od::kCols || bottom > od::kCallerRows || left > right || top > bottom)
    return false;
  od::Shadow& s = kit().shadow;
  s.scroll(left, top, right, bottom, distance, s.attr(), (flags & OD_SCROLL_NO_CLEAR) != 0);
  od::changed();
  return true;
}
