// The daily maintenance run: dates the run, clears every agent's node,
// deletes idle agents and agents without experience, keeps the newest 100
// messages, empties the phone table, drops old news and packs every shared
// table. It needs every table for itself: a node still playing makes an
// open fail, and the run ends through the table store's error exit.
#include "sysop/maint.h"

#include "core/code.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/seams.h"
#include "sysop/rules.h"

DATA4* mainttable = nullptr;
FIELD4 *m_year = nullptr, *m_day = nullptr, *m_month = nullptr, *m_short = nullptr;

namespace {

DATA4* open_or_exit(const char* name) {
  DATA4* data = d4open(&code, name);
  e4exit_test(&code);
  return data;
}

FIELD4* field_or_exit(DATA4* data, const char* name) {
  FIELD4* field = d4field(data, name);
  e4exit_test(&code);
  return field;
}

void pack_table(const char* name) {
  DATA4* data = open_or_exit(name);
  d4pack(data);
  d4close(data);
}

void clean_agents(game_date today) {
  code.access_mode = OPEN4DENY_RW;
  code.read_only = 0;
  DATA4* agents = open_or_exit("players");
  FIELD4* day = field_or_exit(agents, "p_day");
  FIELD4* month = field_or_exit(agents, "p_month");
  FIELD4* node = field_or_exit(agents, "p_node");
  FIELD4* exper = field_or_exit(agents, "p_exper");
  d4tag_select(agents, nullptr);
  for (d4top(agents); !d4eof(agents); d4skip(agents, 1)) {
    f4assign_int(node, 0);
    if (agent_expired(f4int(month), f4int(day), f4long(exper), today)) d4delete(agents);
  }
  d4pack(agents);
  d4close(agents);
}

void trim_messages() {
  DATA4* messages = open_or_exit("message");
  d4tag_select(messages, nullptr);
  long extra = messages_to_drop(d4reccount(messages));
  d4top(messages);
  for (long i = 0; i < extra && !d4eof(messages); ++i) {
    d4delete(messages);
    d4skip(messages, 1);
  }
  d4pack(messages);
  d4close(messages);
}

void empty_phone() {
  DATA4* phone = open_or_exit("phone");
  d4tag_select(phone, nullptr);
  for (d4top(phone); !d4eof(phone); d4skip(phone, 1)) d4delete(phone);
  d4pack(phone);
  d4close(phone);
}

void drop_old_news(game_date today) {
  DATA4* news = open_or_exit("news");
  FIELD4* day = field_or_exit(news, "n_day");
  d4tag_select(news, nullptr);
  for (d4top(news); !d4eof(news); d4skip(news, 1))
    if (news_expired(f4int(day), today.day)) d4delete(news);
  d4pack(news);
  d4close(news);
}

}  // namespace

void openmmaint() {
  code.access_mode = OPEN4DENY_NONE;
  code.read_only = 0;
  mainttable = open_or_exit("maint");
  // Every table opened after the date record is the run's alone.
  code.access_mode = OPEN4DENY_RW;
  m_year = field_or_exit(mainttable, "m_year");
  m_day = field_or_exit(mainttable, "m_day");
  m_month = field_or_exit(mainttable, "m_month");
  d4top(mainttable);
}

void maintopen() {
  code.read_only = 0;
  mainttable = open_or_exit("maint");
  m_short = field_or_exit(mainttable, "m_flag1b");
  d4top(mainttable);
}

void maintclose() {
  if (mainttable == nullptr) return;
  d4flush(mainttable);
  d4unlock(mainttable);
  d4close(mainttable);
  mainttable = nullptr;
  m_year = m_day = m_month = m_short = nullptr;
}

void maintenance() {
  clearscreen(1);
  openmmaint();
  game_date today = clock_today();
  opentalk();

  talk(203, 3, 1);
  clearset(4, 1);
  od_printf("%d/%d/%d", f4int(m_month), f4int(m_day), f4int(m_year));

  talk(204, 5, 1);
  f4assign_int(m_year, today.year);
  f4assign_int(m_day, today.day);
  f4assign_int(m_month, today.month);
  maintclose();

  talk(205, 6, 1);
  clean_agents(today);
  talk(206, 7, 1);
  pack_table("destroys");
  talk(207, 8, 1);
  trim_messages();
  talk(208, 9, 1);
  pack_table("chat");
  talk(209, 10, 1);
  pack_table("store");
  talk(210, 11, 1);
  empty_phone();
  talk(211, 12, 1);
  drop_old_news(today);
  closetalk();
  // The sysop's shell goes on below the run's report.
  od_set_cursor(13, 1);
}
