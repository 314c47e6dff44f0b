// The news: one line per finished agent challenge, dated by the writing
// agent's day, read for today and yesterday at log-on and at the office.
// The `news` table is opened and closed by every operation.
#pragma once

#include "platform/table/d4.h"

// Operations of newscall.
enum {
  NEWS_BEGIN = 1,   // news_1: open, start an append, date it
  NEWS_FINISH = 2,  // news_2: append, flush, unlock, close
  NEWS_WRITE = 3,   // fillit: the line in newsfield as a kind-1 line
  NEWS_READ = 4,    // the reader
};

// The kind of line the game writes and reads: a challenge result.
enum { NEWS_CHALLENGE = 1 };

constexpr int kNewsLine = 85;

extern DATA4* newstable;
extern FIELD4 *n_day, *n_month, *n_news, *n_type;
extern TAG4* n_typetag;
// The line a writer fills before newscall(NEWS_WRITE).
extern char newsfield[kNewsLine + 1];

void newscall(int type);
void opennews();
void closenews();
void news_1();
void news_2();
void fillit();
void news_read();
// Shows one day's lines from row 1: which 1 today, 2 yesterday.
void newsloop(int which);

// Writes `line` (cut to 85 characters, colour codes as given) as one news
// line of today, dated by the caller's agent: the one way the challenges
// write their result.
void news_write(const char* line);

// The day of month whose lines "yesterday" shows, by the agent's day and
// month: the day before, or the last day of the month before (February
// has 28 days).
int news_yesterday(int day, int month);
