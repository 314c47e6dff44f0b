// The one news line a challenge writes at its end.
#include <cstdio>

#include "battle/challenge.h"
#include "comm/news.h"
#include "core/player.h"

// Result 1 reads as won, 2 as lost and any other value as wimped out, which is how leaving, passed
// as 3, is worded. snprintf cuts a line that is too long for size.
void challenge_news_line(const char* challenger, const char* challenged, int result, char* out,
                         unsigned size) {
  const char* how = result == 1   ? " `b y`to a battle & won."
                    : result == 2 ? " `b y`to a battle & lost."
                                  : " `b y`to a battle & wimped out.";
  std::snprintf(out, size, "`b r`%s `b y`challenged `b bl`%s%s", challenger, challenged, how);
}

void who_won(int result) {
  char line[kNewsLine + 1];
  challenge_news_line(playeralias, challengee, result, line, sizeof line);
  news_write(line);
}
