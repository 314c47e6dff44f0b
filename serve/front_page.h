// The web port's front page at "/": the board's name and the Play button,
// who is playing now (alias, rank, zone), today's news, the top ten agents
// by experience and the roll of honour of Dr. Xybor's captors. The tables
// are read with read-only opens and without locks, and the page is made
// again at most every kRebuildMs, however often it is asked for, so that
// page loads cost the callers' games nothing. Everything from the tables is
// escaped for HTML: aliases and news lines are callers' text.
#pragma once

#include <string>
#include <vector>

namespace serve {

// Today in the game's calendar.
struct PageDate {
  int year = 0, month = 0, day = 0;
};
using TodayFn = PageDate (*)();

// The font's credit its licence asks for, shown where the pages use it.
inline constexpr const char* kFontCredit =
    "Letters: Px IBM VGA9 from the Ultimate Oldschool PC Font Pack by VileR, CC BY-SA 4.0 (Debian's fonts-pc).";

// Text as HTML: & < > " ' become entities.
std::string html_escape(const std::string& text);
// A table's text for the page: colour codes (`words` and @ with its byte)
// left out, code page 437 to UTF-8, trailing blanks cut.
std::string table_text(const std::string& cp437);

class FrontPage {
 public:
  static constexpr long kRebuildMs = 3000;

  // pc_font: the server has the PC's text-mode font to offer.
  FrontPage(std::string system_name, TodayFn today, bool pc_font);
  // The page; playing holds the accounts of the calls in the game now.
  const std::string& html(long now_ms, const std::vector<std::string>& playing);

 private:
  std::string build(const std::vector<std::string>& playing) const;
  std::string system_name_;
  TodayFn today_;
  std::string page_;
  bool pc_font_;
  long built_ms_ = 0;
  bool built_ = false;
};

}  // namespace serve
