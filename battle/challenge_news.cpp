// The one news line a challenge writes at its end.
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/challenge.h"
#include "comm/news.h"
#include "core/player.h"
#include "share/board_tag.h"

void challenge_news_line(const char* challenger, const char* challenged, int result, char* out,
                         unsigned size) {
  const char* how = result == 1   ? " `b y`to a battle & won."
                    : result == 2 ? " `b y`to a battle & lost."
                                  : " `b y`to a battle & wimped out.";
  // snprintf cuts a line that does not fit and still terminates it, so the caller has to detect
  // the cut from the length.
  std::snprintf(out, size, "`b r`%s `b y`challenged `b bl`%s%s", challenger, challenged, how);
}

void challenge_news_tagged(const char* challenger, const char* challenger_name, const char* challenged,
                           const char* challenged_name, int result, char* out, unsigned size) {
  auto tagged = [](const char* alias, const char* name) {
    std::string tag = board_tags_shown() ? board_tag_of(name) : std::string();
    return tag.empty() ? std::string(alias) : std::string(alias) + " (" + tag + ")";
  };
  // The tagged names are held in local strings because the pointers from c_str must stay valid
  // while the line is built.
  std::string one = tagged(challenger, challenger_name), two = tagged(challenged, challenged_name);
  challenge_news_line(one.c_str(), two.c_str(), result, out, size);
  // A cut line has length size - 1, so one that fills the buffer counts as too long, and the plain
  // aliases overwrite it.
  if (std::strlen(out) > kNewsLine || std::strlen(out) + 1 >= size)
    challenge_news_line(challenger, challenged, result, out, size);
}

void who_won(int result) {
  // With kNewsLine + 2 bytes, a line of exactly kNewsLine characters passes, while a longer one
  // reaches kNewsLine + 1 and loses its tags.
  char line[kNewsLine + 2];  // one more than a line: a line too long shows
  challenge_news_tagged(playeralias, playername, challengee, challengee_name, result, line, sizeof line);
  news_write(line);
}
