#include "zone/agents.h"

#include <algorithm>
#include <utility>

#include "core/code.h"
#include "core/loop.h"
#include "core/move.h"
#include "core/player.h"
#include "platform/door/nodelock.h"
#include "platform/door/od.h"
#include "share/cells.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/world.h"
#include "zone/grid.h"
#include "zone/meeting.h"

std::vector<std::int32_t> where;
int dontrepeat = 0;

namespace {

// How each figure at its `where` cell was drawn, so that an agent that comes
// on line, goes off line (its node gone) or turns invisible without a step
// is drawn again.
enum look : std::uint8_t { LOOK_NONE, LOOK_OFF_LINE, LOOK_ON_LINE };
std::vector<std::uint8_t> looks;

// The meeting's lines; %s is the other agent's alias.
constexpr const char* kChallengePrompt = "`b g`This is Agent `b bl`%s`b g`. (`b y`C`b g`)hallenge or Any Key";
constexpr const char* kScanPrompt =
    "`b g`This is Agent `b bl`%s`b g`. (`b y`C`b g`)hallenge (`b y`B`b g`)ioscan or Any Key";
constexpr const char* kScanResult = "`b bl`Rank: `b r`%d    `b bl`Exper: `b r`%ld     `b bl`Life: `b r`%d/%d";
constexpr const char* kGreeting = "`b g`Agent `b r`%s `b g`greets you as you pass by.";

constexpr int kMeetingRow = 22;
// The bioscan's equipment view: its header on row 17, the slots below it.
constexpr int kScanSlotsRow = MEETING_SCAN_ROW;

// What one walk through the table has learned.
struct refresh {
  int mode;
  int own_position, own_challs, own_zone, own_scan;
  int own_previous;                       // the cell the caller stood on before this step
  bool suppress_meeting;                  // dontrepeat was set when the walk began
  bool any_on_line = false;
  bool scanned = false;
  bool stopped = false;                   // a challenge began: the walk ends
  bool waited = false;                    // a meeting waited for the caller's key
  std::vector<std::pair<int, bool>> nodes;  // node number, its lock held
  std::vector<int> drawn;                 // cells given a figure in this walk
};

// The node of local play, whose session takes no node lock: its mark alone
// says it plays.
constexpr int kLocalNode = 99;

// A node's call runs while its node lock is held; each node is asked once
// a walk. Another record that names this node is an agent whose call here
// ended without saving.
bool node_on_line(refresh& r, int node) {
  if (node <= 0) return false;
  if (node == kLocalNode) return true;
  if (node == nodenum) return false;
  for (const auto& [n, live] : r.nodes)
    if (n == node) return live;
  const bool live = od::node_lock_holder(".", node) != 0;
  r.nodes.emplace_back(node, live);
  return live;
}

bool on_map_cell(int cell) { return cell > 0 && cell < ZONE_CELLS; }

bool shows_figure(const refresh& r, int cell) {
  return std::find(r.drawn.begin(), r.drawn.end(), cell) != r.drawn.end();
}

// The zone's own cell at `cell` again, unless a figure drawn in this walk
// stands there.
void wipe(const refresh& r, int cell) {
  if (!on_map_cell(cell) || shows_figure(r, cell)) return;
  const int saved = m_num;
  m_num = cell;
  printzone();
  m_num = saved;
  colormitem(15);
}

void draw_figure(refresh& r, int cell, look how) {
  gorow(cell, length, startrow, startcol);
  od_set_cursor(frow, fcol);
  od_printf(how == LOOK_ON_LINE ? "`b y`\x01" : "`b w`\x01");
  r.drawn.push_back(cell);
}

// The caller stands on the current record's square. Returns true when a
// challenge began.
bool meet(refresh& r) {
  char alias[13];
  field_text(p_alias, alias, sizeof alias);
  clearset(kMeetingRow, 1);
  if (r.own_challs <= 0) {
    od_printf(kGreeting, alias);
    return false;
  }
  od_printf(r.own_scan != 0 ? kScanPrompt : kChallengePrompt, alias);
  r.waited = true;
  const int key = od_get_key(true);
  if (key == 'C' || key == 'c') {
    run_meeting_call(MEETING_CHALLENGE);
    dontrepeat = 1;
    // A challenge that did not begin (the caller's record is current again
    // in the challenge module when it does) leaves the map as it was.
    if (!current_is_caller() || f4int(p_module) != MODULE_CHALLENGE) {
      clearset(kMeetingRow, 1);
      bottommenu();
    }
    return true;
  }
  if ((key == 'B' || key == 'b') && r.own_scan > 0) {
    // The store's views read the current record: the other agent's.
    run_meeting_call(MEETING_EQUIPMENT);
    run_meeting_call(MEETING_KEYS);
    clearset(kMeetingRow, 1);
    od_printf(kScanResult, f4int(p_rank), f4long(p_exper), f4int(p_life), f4int(p_maxlife));
    r.scanned = true;
    // The scan is read before the next agent's prompt takes its row; then
    // its lines go.
    anykey();
    clearscreen(kScanSlotsRow - 1);
  } else {
    clearset(kMeetingRow, 1);
  }
  bottommenu();
  return false;
}

// One other agent's record, current; `seen` and `shown` are its entries.
void look_at(refresh& r, std::int32_t& seen, std::uint8_t& shown) {
  const int module = f4int(p_module);
  // Once one agent is known to be on line, only the figures drawn ask.
  if (!r.any_on_line && node_on_line(r, f4int(p_node))) r.any_on_line = true;
  if (module != MODULE_ZONE && seen == -1) return;

  const int old = seen;
  const int position = f4int(p_position);
  const bool here = !d4deleted(players) && f4int(p_zone) == r.own_zone && on_map_cell(position);
  seen = here ? position : 0;

  if (r.mode == OTHERS_STEP && here && module == MODULE_ZONE && position == r.own_position &&
      !r.suppress_meeting) {
    if (meet(r)) {
      r.stopped = true;
      return;
    }
  }
  look how = LOOK_NONE;
  if (here && module == MODULE_ZONE && f4int(p_invis2) != 1)
    how = node_on_line(r, f4int(p_node)) ? LOOK_ON_LINE : LOOK_OFF_LINE;
  if (old == position && position != r.own_previous && module == MODULE_ZONE && how == shown) return;

  if (old > 0) wipe(r, old);
  shown = LOOK_NONE;
  if (!here) return;
  if (module != MODULE_ZONE) {
    // Gone into the center, a battle or a mission: its last square once.
    if (position != old) wipe(r, position);
    seen = -1;
    return;
  }
  if (how != LOOK_NONE) draw_figure(r, position, how);
  shown = how;
}

// Entries for records 1..records; agents appended since the last walk
// start unseen.
void make_room(size_t records) {
  if (where.size() < records) where.resize(records, 0);
  if (looks.size() < where.size()) looks.resize(where.size(), LOOK_NONE);
}

// Record numbers whose `where` entry is not 0: the agents seen in this
// zone, which a walk looks at again even when they have left it.
std::vector<long> watched;

// Every move of the table reads the record it lands on from the file. A
// record that may be drawn (an agent seen in this zone, or one that has
// just come into it) is read under its record lock, taken without waiting:
// a record that another node is writing at that moment is left for the
// next walk (r4locked), never read half old and half new. The others are
// read as they lie. (The walk of every record, for a table whose index has
// no zone tag.)
int read_whole(long recno) {
  const int read_lock = code.read_lock;
  const int attempts = code.lock_attempts;
  code.read_lock = 1;
  code.lock_attempts = 1;
  const int rc = d4go(players, recno);
  code.read_lock = read_lock;
  code.lock_attempts = attempts;
  return rc;
}

// The records of the caller's zone by the zone tag, and those seen here
// before, in record order, the caller's own left out; false when the index
// cannot say.
bool records_to_walk(int zone, long own, std::vector<long>& out) {
  static std::vector<long> found(64);
  long n = d4tag_recnos(players, p_zonetag, zone, found.data(), static_cast<long>(found.size()));
  if (n > static_cast<long>(found.size())) {
    found.resize(static_cast<size_t>(n) + 16);
    n = d4tag_recnos(players, p_zonetag, zone, found.data(), static_cast<long>(found.size()));
  }
  if (n < 0) {
    e4set(&code, 0);
    return false;
  }
  out.assign(found.begin(), found.begin() + std::min<long>(n, static_cast<long>(found.size())));
  out.insert(out.end(), watched.begin(), watched.end());
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  out.erase(std::remove(out.begin(), out.end(), own), out.end());
  return true;
}

// The walk through the records the zone tag names: each read whole without
// a lock (d4go_whole), one another node is writing at that moment left for
// the next walk. They are read ahead together, neighbours with one read;
// once a meeting has waited for the caller, what was read before is old and
// the rest is read as the walk comes to it.
void walk_zone(refresh& r, const std::vector<long>& records) {
  for (long recno : records) {
    if (r.waited) {
      d4read_ahead(players, nullptr, 0);
      r.waited = false;
    }
    const size_t entry = static_cast<size_t>(recno - 1);
    const int rc = d4go_whole(players, recno);
    if (rc == r4locked || rc == r4eof) continue;
    if (rc != 0) break;
    if (current_is_caller()) continue;
    if (where[entry] == 0 && (d4deleted(players) || f4int(p_zone) != r.own_zone)) continue;
    look_at(r, where[entry], looks[entry]);
    if (r.stopped) break;
  }
  watched.clear();
  for (long recno : records)
    if (where[static_cast<size_t>(recno - 1)] != 0) watched.push_back(recno);
}

// The walk through every record, in record order.
void walk_all(refresh& r, long count, long own) {
  for (long recno = 1; recno <= count; ++recno) {
    // The caller's own record, whose change may be held, is not read here.
    if (recno == own) continue;
    const size_t entry = static_cast<size_t>(recno - 1);
    const bool seen_here = where[entry] != 0;
    const int rc = seen_here ? read_whole(recno) : d4go(players, recno);
    if (rc == r4locked) continue;
    if (rc != 0) break;
    if (current_is_caller()) continue;
    if (!seen_here) {
      if (f4int(p_zone) != r.own_zone) {
        if (!r.any_on_line && node_on_line(r, f4int(p_node))) r.any_on_line = true;
        continue;
      }
      if (read_whole(recno) != 0 || current_is_caller()) continue;
    }
    look_at(r, where[entry], looks[entry]);
    if (r.stopped) break;
  }
  watched.clear();
  for (long recno = 1; recno <= count; ++recno)
    if (where[static_cast<size_t>(recno - 1)] != 0) watched.push_back(recno);
}

}  // namespace

void fillwhere() {
  std::fill(where.begin(), where.end(), 0);
  watched.clear();
}

int printothers(int mode) {
  if (mode == OTHERS_REDRAW) {
    fillwhere();
    colormitem(15);
  }
  refresh r{};
  r.mode = mode;
  r.own_position = f4int(p_position);
  r.own_challs = f4int(p_challs);
  r.own_zone = f4int(p_zone);
  r.own_scan = f4int(p_scan);
  r.own_previous = gorec(prow, pcol, startrow, length, startcol);
  // Only a meeting shows one: the step after a challenge, the caller still
  // on the other agent's square, shows none, and the flag is spent.
  r.suppress_meeting = dontrepeat != 0;
  if (mode == OTHERS_STEP) dontrepeat = 0;

  const long own = d4recno(players);
  const bool on_own = own > 0 && !d4eof(players) && current_is_caller();
  d4tag_select(players, nullptr);
  // The records the last walk went through, which this one will mostly go
  // through again.
  static std::vector<long> records;
  if (mode == OTHERS_STEP) {
    // A step's change of the caller's record is stored once its screen has
    // gone out (zone_stepped): the walk reads past it.
    d4hold(players);
  }
  if (p_zonetag != nullptr) {
    // One read of the records the last walk went through, the caller's own
    // among them (read again at the end), while the index's counter is
    // read for the zone's records. A redraw's change of the caller's record
    // goes out with that read, under its lock.
    records.push_back(own);
    d4read_ahead(players, records.data(), static_cast<long>(records.size()));
  }
  if (mode != OTHERS_STEP) d4flush(players);
  if (p_zonetag != nullptr && records_to_walk(r.own_zone, own, records)) {
    if (!records.empty()) make_room(static_cast<size_t>(records.back()));
    walk_zone(r, records);
  } else {
    records.clear();
    // Agents appended during the walk are met by the next one.
    const long count = d4reccount(players);
    if (count > 0) make_room(static_cast<size_t>(count));
    walk_all(r, count, on_own ? own : 0);
  }

  // Back on the caller's own record, where it stood; by name when the table
  // has changed under it.
  d4tag_select(players, p_nametag);
  if (own <= 0 || d4go_whole(players, own) != 0 || !current_is_caller()) seekplayer();
  if (r.scanned) f4assign_int(p_scan, f4int(p_scan) - 1);
  return r.any_on_line ? 1 : 0;
}

namespace {

// The store of the step's change of the caller's record, run by the door
// kit once the step's screen has gone out, before the next key; its
// failure is that of any write of the record.
void store_step() {
  od_control.after_output = nullptr;
  d4flush_data(players);
}

}  // namespace

void zone_stepped() {
  assign_position();
  // Armed before the walk: a meeting's key wait stores the step first.
  od_control.after_output = store_step;
  printothers(OTHERS_STEP);
}
