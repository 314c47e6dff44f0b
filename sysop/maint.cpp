// The daily maintenance run: dates the run, clears every agent's node,
// deletes idle agents and agents without experience, keeps the newest 100
// messages, empties the phone table, drops old news and packs every shared
// table that holds a record marked deleted. It needs every table for
// itself: a node still playing makes an open fail, and the run ends through
// the table store's error exit.
#include "sysop/maint.h"

#include "core/tables.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/screen.h"
#include "share/seams.h"
#include "sysop/rules.h"

DATA4* mainttable = nullptr;
FIELD4 *m_year = nullptr, *m_day = nullptr, *m_month = nullptr, *m_short = nullptr;

namespace {

// Every table the run opens after the date record is the run's alone.
DATA4* open_or_exit(const char* name) { return open_table(name, TABLE_EXCLUSIVE); }

// True when a record of the table is marked deleted (one walk in blocks).
bool holds_deleted(DATA4* data) {
  d4tag_select(data, nullptr);
  for (d4top(data); !d4eof(data); d4skip(data, 1))
    if (d4deleted(data)) return true;
  return false;
}

// A pack writes the table and its index afresh: only when it removes
// something.
void pack_if_deleted(DATA4* data, bool marked) {
  if (marked || holds_deleted(data)) d4pack(data);
}

void pack_table(const char* name) {
  DATA4* data = open_or_exit(name);
  pack_if_deleted(data, false);
  d4close(data);
}

// One walk in record order over the table, which is the run's alone (the
// store reads it in blocks and writes back only the records that change).
// The pack, which writes the table and its index afresh, runs only when a
// record is marked deleted, now or during the day.
void clean_agents(game_date today) {
  FIELD4 *day, *month, *node, *exper;
  DATA4* agents = open_table("players", TABLE_EXCLUSIVE,
                             {{&day, "p_day"}, {&month, "p_month"}, {&node, "p_node"}, {&exper, "p_exper"}});
  d4tag_select(agents, nullptr);
  bool any_deleted = false;
  for (d4top(agents); !d4eof(agents); d4skip(agents, 1)) {
    if (f4int(node) != 0) f4assign_int(node, 0);
    bool deleted = d4deleted(agents) != 0;
    if (!deleted && agent_expired(f4int(month), f4int(day), f4long(exper), today)) {
      d4delete(agents);
      deleted = true;
    }
    any_deleted = any_deleted || deleted;
  }
  if (any_deleted) d4pack(agents);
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
  pack_if_deleted(messages, extra > 0);
  d4close(messages);
}

void empty_phone() {
  DATA4* phone = open_or_exit("phone");
  d4tag_select(phone, nullptr);
  bool any = false;
  for (d4top(phone); !d4eof(phone); d4skip(phone, 1)) {
    d4delete(phone);
    any = true;
  }
  pack_if_deleted(phone, any);
  d4close(phone);
}

void drop_old_news(game_date today) {
  FIELD4* day;
  DATA4* news = open_table("news", TABLE_EXCLUSIVE, {{&day, "n_day"}});
  d4tag_select(news, nullptr);
  bool any = false;
  for (d4top(news); !d4eof(news); d4skip(news, 1)) {
    if (news_expired(f4int(day), today.day)) d4delete(news);
    if (d4deleted(news)) any = true;
  }
  pack_if_deleted(news, any);
  d4close(news);
}

}  // namespace

void openmmaint() {
  mainttable = open_table("maint", TABLE_SHARED,
                          {{&m_year, "m_year"}, {&m_day, "m_day"}, {&m_month, "m_month"}});
  d4top(mainttable);
}

void maintopen() {
  mainttable = open_table("maint", TABLE_SHARED, {{&m_short, "m_flag1b"}});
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
  opentalk(TABLE_EXCLUSIVE_READ_ONLY);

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
