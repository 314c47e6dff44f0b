// The news: writing a line and the reader of today's and yesterday's.
#include "comm/news.h"

#include <cstring>

#include "comm/tables.h"
#include "core/player.h"
#include "core/tables.h"
#include "platform/door/od.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/typed.h"

// Appends dated lines to the shared news table and shows those of one day, page by page. Writing
// is split in two: news_1 opens the table and starts a dated record, the caller fills the text and
// kind, and news_2 stores it, unlocks and closes. fillit does all of this with the text in the
// global newsfield, which news_write fills first. The reader opens the table once and runs
// newsloop for today or yesterday until another key is pressed.
DATA4* newstable = nullptr;
FIELD4 *n_day = nullptr, *n_month = nullptr, *n_news = nullptr, *n_type = nullptr;
TAG4* n_typetag = nullptr;
char newsfield[kNewsLine + 1] = "";

namespace {

// Lines a screen of the reader holds before it asks to go on.
constexpr int kNewsPage = 21;

// The colour of the next line shown; it alternates over the pages.
int line_colour = 14;

}  // namespace

// On day 15 the result is 14. On day 1 the month decides: month 5 gives 30 for April, month 3
// gives 28, and month 1 gives 31 for December.
int news_yesterday(int day, int month) {
  if (day - 1 != 0) return day - 1;
  switch (month) {
    case 1: case 2: case 4: case 6: case 8: case 9: case 11: return 31;
    case 3: return 28;
    default: return 30;
  }
}

void opennews() {
  newstable = open_table("news", TABLE_SHARED,
                         {{&n_day, "n_day"}, {&n_month, "n_month"}, {&n_news, "n_news"}, {&n_type, "n_type"}});
  n_typetag = comm_tag(newstable, "n_type");
  d4tag_select(newstable, n_typetag);
  d4top(newstable);
}

void closenews() {
  if (newstable == nullptr) return;
  d4close(newstable);
  newstable = nullptr;
  n_day = n_month = n_news = n_type = nullptr;
  n_typetag = nullptr;
}

// Leaves the table open with a record begun but not yet stored, so a call of news_2 has to follow.
void news_1() {
  opennews();
  d4append_start(newstable, 0);
  d4blank(newstable);
  f4assign_int(n_day, f4int(p_day));
  f4assign_int(n_month, f4int(p_month));
}

void news_2() {
  d4append(newstable);
  d4flush(newstable);
  d4unlock(newstable);
  closenews();
}

void fillit() {
  news_1();
  f4assign(n_news, newsfield);
  f4assign_int(n_type, NEWS_CHALLENGE);
  news_2();
}

void news_write(const char* line) {
  std::strncpy(newsfield, line, kNewsLine);
  // A line of kNewsLine characters or more leaves strncpy's copy without a terminator.
  newsfield[kNewsLine] = '\0';
  fillit();
}

void newscall(int type) {
  switch (type) {
    case NEWS_BEGIN: news_1(); break;
    case NEWS_FINISH: news_2(); break;
    case NEWS_WRITE: fillit(); break;
    case NEWS_READ: news_read(); break;
    default: unknown_operation("newscall", type); break;
  }
}

void newsloop(int which) {
  int day = f4int(p_day);
  int target = which == 1 ? day : news_yesterday(day, f4int(p_month));
  line_colour = 14;
  int shown = 0;
  int row = 1;
  d4top(newstable);
  // The tag n_type keeps the lines of one kind together, so the loop starts at the first of them
  // and ends when the kind changes.
  if (d4seek_double(newstable, NEWS_CHALLENGE) == r4found) {
    for (;;) {
      if (!d4deleted(newstable) && f4int(n_day) == target) {
        char line[kNewsLine + 1];
        typed_copy(line, f4str(n_news), kNewsLine);
        colormitem(line_colour);
        line_colour = line_colour == 14 ? 15 : 14;
        od_set_cursor(row++, 2);
        show_typed(line);
        ++shown;
      }
      d4skip(newstable, 1);
      // Tested before the page prompt, so the reader is not asked to go on when the last line of
      // this kind has just been passed.
      if (d4eof(newstable) || f4int(n_type) != NEWS_CHALLENGE) break;
      // Rows 1 to 21 hold one line each; once row reaches 22 the page is full, and going on starts
      // again at row 1.
      if (row > kNewsPage) {
        if (yes_no(23, 1) == 0) break;
        clearscreen(1);
        row = 1;
      }
    }
  }
  if (shown == 0) {
    clearset(19, 1);
    od_printf(which == 1 ? "`b bl`There have been no challenges yet today."
                         : "`b bl`All was quiet in the Zones yesterday.");
  }
}

void news_read() {
  opennews();
  clearscreen(1);
  newsloop(1);
  for (;;) {
    clearset(22, 1);
    od_printf("`b c`Challenge Results: `b y`(`b g`T`b y`)oday's Again (`b g`Y`b y`)esterday's "
              "(`b g`C`b y`)ontinue (`b r`C`b y`)");
    int key = od_get_key(true);
    if (key == 'T' || key == 't') {
      clearscreen(1);
      newsloop(1);
    } else if (key == 'Y' || key == 'y') {
      clearscreen(1);
      newsloop(2);
    } else {
      // Any key other than T or Y, not just the C in the prompt, leaves the reader.
      break;
    }
  }
  closenews();
}
