/*
 * Makes the web front page from the PLAYERS, NEWS and DESTROYS tables and keeps it for reuse.
 * FrontPage::html hands out the stored page until it is too old, then has build read the tables
 * again. build copies the wanted records into vectors through each_record, closes the table
 * library and only then writes the HTML. Table text passes through table_text as it is read and
 * through html_escape as it is written, and a table that fails costs only its own section's list.
 */
#include "serve/front_page.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "platform/door/cp437.h"
#include "platform/table/d4.h"

namespace serve {

namespace {

// One PLAYERS record. name is matched against the accounts now playing and is not itself shown;
// alias is what the page prints.
struct Agent {
  std::string name, alias;
  int rank = 0, zone = 0;
  long exper = 0;
};

struct Honour {
  std::string alias;
  int day = 0, month = 0, year = 0, rank = 0;
  long exper = 0;
};

// One read-only pass over a table's live records.
template <typename Each>
bool each_record(CODE4& code, const char* table, Each each) {
  // False means the table did not open or an error was set during the pass; records met before
  // such an error have already gone to the callback. With no tag selected the records come in
  // table order, which the stable sorts in build keep among equals.
  DATA4* data = d4open(&code, table);
  if (!data) return false;
  d4tag_select(data, nullptr);
  for (int rc = d4top(data); rc == 0 && !d4eof(data); rc = d4skip(data, 1))
    if (!d4deleted(data)) each(data);
  // Read before d4close, so that the result speaks of the pass and not of the closing.
  bool ok = code.error_code >= 0;
  d4close(data);
  return ok;
}

// A field the table lacks gives an empty string, and 0 in field_long, so a missing column leaves a
// blank on the page instead of failing it.
std::string field_text(DATA4* data, const char* name) {
  FIELD4* f = d4field(data, name);
  return f ? table_text(f4str(f)) : std::string();
}

long field_long(DATA4* data, const char* name) {
  FIELD4* f = d4field(data, name);
  return f ? f4long(f) : 0;
}

PageDate real_today() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, while PageDate holds the full year and months 1 to
  // 12.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string html_escape(const std::string& text) {
  std::string out;
  // Works byte by byte on UTF-8 text: the bytes of a longer character are all above 127 and can't
  // be mistaken for one of the five escaped here.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string table_text(const std::string& cp437) {
  std::string out;
  bool in_code = false;
  // A backquote switches skipping on or off, so an unpaired one drops the rest of the text, and an
  // @ between two of them takes no extra byte with it. Outside them @ goes together with the byte
  // after it: Max@Ay and two blanks give Maxy. Control characters become blanks.
  for (size_t i = 0; i < cp437.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(cp437[i]);
    if (c == '`') {
      in_code = !in_code;
      continue;
    }
    if (in_code) continue;
    if (c == '@') {
      ++i;  // the attribute byte
      continue;
    }
    if (c < 32 || c == 127) c = ' ';
    od::append_utf8_glyph(out, c);
  }
  size_t end = out.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : out.substr(0, end + 1);
}

FrontPage::FrontPage(std::string system_name, TodayFn today, bool pc_font)
    : system_name_(std::move(system_name)), today_(today ? today : real_today), pc_font_(pc_font) {}

const std::string& FrontPage::html(long now_ms, const std::vector<std::string>& playing) {
  // The first call always builds. After a build at 10000 ms a call at 12999 gets the stored page,
  // whatever playing holds by then, and one at 13000 builds anew. The returned reference is to
  // page_, whose text the next build replaces.
  if (!built_ || now_ms - built_ms_ >= kRebuildMs) {
    page_ = build(playing);
    built_ms_ = now_ms;
    built_ = true;
  }
  return page_;
}

std::string FrontPage::build(const std::vector<std::string>& playing) const {
  CODE4 code;
  d4init(&code);
  code.read_only = 1;
  code.lock_attempts = 1;

  std::vector<Agent> agents;
  bool agents_ok = each_record(code, "PLAYERS", [&](DATA4* d) {
    Agent a;
    a.name = field_text(d, "p_name");
    a.alias = field_text(d, "p_alias");
    a.rank = static_cast<int>(field_long(d, "p_rank"));
    a.zone = static_cast<int>(field_long(d, "p_zone"));
    a.exper = field_long(d, "p_exper");
    agents.push_back(a);
  });
  // Cleared between tables, because each_record judges by this shared code: a failure in PLAYERS
  // would otherwise make NEWS count as unreadable too.
  code.error_code = 0;
  // Taken once, so that the news picked and the date in the heading agree even if midnight passes
  // meanwhile.
  PageDate today = today_();
  std::vector<std::string> news;
  bool news_ok = each_record(code, "NEWS", [&](DATA4* d) {
    if (field_long(d, "n_month") == today.month && field_long(d, "n_day") == today.day)
      news.push_back(field_text(d, "n_news"));
  });
  code.error_code = 0;
  std::vector<Honour> roll;
  bool roll_ok = each_record(code, "DESTROYS", [&](DATA4* d) {
    Honour h;
    h.alias = field_text(d, "d_alias");
    h.day = static_cast<int>(field_long(d, "d_day"));
    h.month = static_cast<int>(field_long(d, "d_month"));
    h.year = static_cast<int>(field_long(d, "d_year"));
    h.rank = static_cast<int>(field_long(d, "d_rank"));
    h.exper = field_long(d, "d_exper");
    roll.push_back(h);
  });
  // The tables are done with here; all that follows works on the copies in agents, news and roll.
  d4init_undo(&code);

  std::string name = html_escape(system_name_);
  std::string p;
  p += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       "<title>" + name + "</title>\n<link rel=\"icon\" href=\"/icon.svg\" type=\"image/svg+xml\">\n"
       "<style>\n"
       "  body { margin: 0; background: #000; color: #aaa; font: 16px/1.4 \"PC VGA\", \"DejaVu Sans Mono\", monospace; }\n"
       "  @font-face { font-family: \"PC VGA\"; src: url(\"/font.ttf\") format(\"truetype\"); }\n"
       "  main { max-width: 52em; margin: 0 auto; padding: 1em; }\n"
       "  h1 { color: #ffff55; font-size: 2em; margin: 0.3em 0; letter-spacing: 0.2em; }\n"
       "  h2 { color: #55ffff; font-size: 1.1em; border-bottom: 1px solid #0000aa; margin: 1.4em 0 0.4em; }\n"
       "  .play { display: inline-block; margin: 0.6em 0; padding: 0.5em 2.5em; background: #0000aa; color: #ffffff;\n"
       "          border: 2px solid #5555ff; text-decoration: none; font-size: 1.3em; }\n"
       "  table { border-collapse: collapse; } td, th { padding: 0.1em 1em 0.1em 0; text-align: left; }\n"
       "  th { color: #55ff55; font-weight: normal; } .none { color: #555555; } .credit { color: #555555; font-size: 0.8em; }\n"
       "</style>\n</head>\n<body>\n<main>\n";
  p += "<h1>X Y B O R</h1>\n<p>Hunt Dr. Xybor through the hundred zones, on <b>" + name + "</b>.</p>\n";
  p += "<a class=\"play\" id=\"play\" href=\"/play\">Play</a>\n";

  auto unreadable = [&](const char* file) {
    p += "<p class=\"none\">" + std::string(file) + " cannot be read just now.</p>\n";
  };
  // The pointers lead into agents, which must not grow or be reordered from here on. If two
  // records share a name, emplace keeps the first.
  std::map<std::string, const Agent*> by_name;
  for (const Agent& a : agents) by_name.emplace(a.name, &a);

  p += "<h2>Playing now</h2>\n";
  if (playing.empty()) {
    p += "<p class=\"none\" id=\"playing\">Nobody is playing just now.</p>\n";
  } else {
    p += "<table id=\"playing\">\n<tr><th>Agent</th><th>Rank</th><th>Zone</th></tr>\n";
    for (const std::string& account : playing) {
      auto it = by_name.find(account);
      // A caller may have no PLAYERS record, or the table may not have been readable; the row then
      // says so without giving away the account's name.
      if (it == by_name.end()) {
        p += "<tr><td class=\"none\">a new agent</td><td></td><td></td></tr>\n";
        continue;
      }
      const Agent& a = *it->second;
      p += "<tr><td>" + html_escape(a.alias) + "</td><td>" + std::to_string(a.rank) + "</td><td>" +
           std::to_string(a.zone) + "</td></tr>\n";
    }
    p += "</table>\n";
  }

  // A month outside 1 to 12 leaves the name empty instead of reading past kMonths; month 6 takes
  // entry 5, June.
  p += "<h2>Today's news, " + std::to_string(today.day) + " " +
       (today.month >= 1 && today.month <= 12 ? kMonths[today.month - 1] : "") + "</h2>\n";
  if (!news_ok) {
    unreadable("NEWS.DBF");
  } else if (news.empty()) {
    p += "<p class=\"none\" id=\"news\">No news yet today.</p>\n";
  } else {
    p += "<ul id=\"news\">\n";
    for (const std::string& line : news) p += "<li>" + html_escape(line) + "</li>\n";
    p += "</ul>\n";
  }

  p += "<h2>Top ten agents</h2>\n";
  if (!agents_ok) {
    unreadable("PLAYERS.DBF");
  } else if (agents.empty()) {
    p += "<p class=\"none\" id=\"top\">No agent has played yet.</p>\n";
  } else {
    // Pointers are sorted rather than the agents themselves, which leaves by_name valid. Agents
    // with equal experience stay in table order and still get successive places. The length is
    // tested first because resize would fill a shorter list up to ten with null pointers.
    std::vector<const Agent*> top;
    for (const Agent& a : agents) top.push_back(&a);
    std::stable_sort(top.begin(), top.end(), [](const Agent* x, const Agent* y) { return x->exper > y->exper; });
    if (top.size() > 10) top.resize(10);
    p += "<table id=\"top\">\n<tr><th></th><th>Agent</th><th>Rank</th><th>Experience</th></tr>\n";
    int place = 0;
    for (const Agent* a : top)
      p += "<tr><td>" + std::to_string(++place) + ".</td><td>" + html_escape(a->alias) + "</td><td>" +
           std::to_string(a->rank) + "</td><td>" + std::to_string(a->exper) + "</td></tr>\n";
    p += "</table>\n";
  }

  p += "<h2>Roll of honour: Dr. Xybor's captors</h2>\n";
  if (!roll_ok) {
    unreadable("DESTROYS.DBF");
  } else if (roll.empty()) {
    p += "<p class=\"none\" id=\"honour\">Nobody has brought Dr. Xybor in yet.</p>\n";
  } else {
    // Nothing points into roll, so it is sorted in place; unlike the top ten it is shown in full.
    std::stable_sort(roll.begin(), roll.end(), [](const Honour& x, const Honour& y) { return x.exper > y.exper; });
    p += "<table id=\"honour\">\n<tr><th>Agent</th><th>Rank</th><th>Experience</th><th>Date</th></tr>\n";
    for (const Honour& h : roll)
      p += "<tr><td>" + html_escape(h.alias) + "</td><td>" + std::to_string(h.rank) + "</td><td>" +
           std::to_string(h.exper) + "</td><td>" + std::to_string(h.day) + "." + std::to_string(h.month) + "." +
           std::to_string(h.year) + "</td></tr>\n";
    p += "</table>\n";
  }
  if (pc_font_) p += std::string("<p class=\"credit\">") + kFontCredit + "</p>\n";
  p += "</main>\n</body>\n</html>\n";
  return p;
}

}  // namespace serve
