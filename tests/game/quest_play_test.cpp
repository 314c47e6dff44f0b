// The whole game won on foot: a new agent on the shipped world walks from
// Sparkton to a red droid door, wins every key in its order (each quest
// started at a locked door of its colour, an item found in its zone, the
// vault crossed) and at last walks through the light cyan walls to Dr.
// Xybor's door in zone 42 and into the battle with his droid.
//
// The walk is planned on the shipped layouts by the game's step rules and
// checked on the screen step by step. The dice keep the walk quiet
// (tests/fixture/dice.h) and every call stays below the first battle
// offer's step count; the quest items lie wherever the game hides them,
// read off the screen.
#include <gtest/gtest.h>

#include <ctime>
#include <algorithm>
#include <deque>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "share/world.h"
#include "tests/fixture/dice.h"
#include "tests/fixture/game_dir.h"
#include "tests/fixture/screen_text.h"
#include "tests/fixture/shipped.h"
#include "tests/harness/pty_program.h"
#include "zone/keys.h"

namespace {

using game_fixture::GameDir;
using harness::PtyProgram;

const char* const kCaller = "Quinn Seeker";

// The fixture's first day plus `days`, as YYYYMMDD.
std::string date_after(int days) {
  std::tm day{};
  day.tm_year = 1995 - 1900;
  day.tm_mon = 9;
  day.tm_mday = 21 + days;
  day.tm_hour = 12;
  const std::time_t t = timegm(&day);
  std::tm out{};
  gmtime_r(&t, &out);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &out);
  return text;
}

// Zone steps after which a call ends when it can, below the first battle
// offer of the quiet dice.
constexpr int kStepsPerCall = game_fixture::kQuietSteps - 7;

struct Pos {
  int zone, cell;
};

enum Outcome { BLOCKED, MOVE, TOUCH, XYBOR };
struct Step {
  Outcome what = BLOCKED;
  Pos to{};
  int door_key = 0;  // TOUCH: the colour of the locked door
};

// The zone map's step rules on the shipped layout: the interior's bounds
// (north stops at row 2, south at 15, west at column 2, east at 53; the
// southward diagonals have no column bound), rim doors to the neighbour's
// arrival cell, droid doors by the keys owned. Doors into the center and
// steps that stay put are never planned.
Step step_from(const Pos& p, char key, int keyquest) {
  struct Dir { char key; int dr, dc; bool n, s, w, e; };
  static constexpr Dir dirs[] = {
      {'8', -1, 0, true, false, false, false}, {'2', 1, 0, false, true, false, false},
      {'4', 0, -1, false, false, true, false}, {'6', 0, 1, false, false, false, true},
      {'7', -1, -1, true, false, true, false}, {'9', -1, 1, true, false, false, true},
      {'1', 1, -1, false, true, false, false}, {'3', 1, 1, false, true, false, false}};
  Step out;
  const int row = zone_cell_row(p.cell), col = zone_cell_col(p.cell);
  for (const Dir& d : dirs) {
    if (d.key != key) continue;
    if ((d.n && row == ZONE_TOP_ROW) || (d.s && row == ZONE_BOTTOM_ROW) || (d.w && col == ZONE_LEFT_COL) ||
        (d.e && col == ZONE_RIGHT_COL))
      return out;
    const int tr = row + d.dr, tc = col + d.dc;
    if (tr < 1 || tr > ZONE_ROWS || tc < 1 || tc > ZONE_LENGTH) return out;
    const unsigned char g = static_cast<unsigned char>(shipped::zone_layout(p.zone)[zone_cell(tr, tc)]);
    auto through = [&]() {
      const int direction = door_direction(tr, tc);
      const int next = door_zone(p.zone, direction);
      if (direction == DOOR_NONE || next == 0) return;
      out.what = MOVE;
      out.to = {next, door_arrival(direction)};
    };
    if (g == ' ' || g == 4) {
      out.what = MOVE;
      out.to = {p.zone, zone_cell(tr, tc)};
    } else if (g == '/') {
      through();
    } else if (g == '\\' && p.zone == XYBOR_ZONE) {
      out.what = XYBOR;
    } else if (g == '\\') {
      const int k = key_colour(p.zone);
      if (key_door_opens(k, keyquest)) {
        through();
      } else {
        out.what = TOUCH;
        out.door_key = k;
      }
    }
  }
  return out;
}

// The cells of its zone an agent at `p` walks to without leaving the zone.
int walkable_in_zone(const Pos& p, int keyquest) {
  std::vector<char> seen(ZONE_CELLS, 0);
  std::deque<int> queue{p.cell};
  seen[p.cell] = 1;
  int count = 0;
  while (!queue.empty()) {
    const int c = queue.front();
    queue.pop_front();
    ++count;
    for (char k : std::string("86427913")) {
      const Step s = step_from({p.zone, c}, k, keyquest);
      if (s.what != MOVE || s.to.zone != p.zone || seen[s.to.cell]) continue;
      seen[s.to.cell] = 1;
      queue.push_back(s.to.cell);
    }
  }
  return count;
}

// The most cells of zone z an agent arriving through one of its rim doors
// walks to: a quest's items are sought from such an entry, since leaving
// the zone hides them anew at the next entry.
int widest_entry(int zone, int keyquest) {
  int best = 0;
  for (const rim_door& d : rim_doors)
    best = std::max(best, walkable_in_zone({zone, door_arrival(d.direction)}, keyquest));
  return best;
}

// What the next stretch of the walk is after.
struct Goal {
  enum Kind { TOUCH_DOOR, ENTER_ZONE, ITEM, DOCTORS_DOOR } kind;
  int value = 0;                 // the door's colour, or the zone to enter
  std::vector<int> item_cells;   // ITEM: cells of the agent's zone
  int keyquest = 0;
  bool reached(const Pos& from, const Step& s) const {
    switch (kind) {
      case TOUCH_DOOR: return s.what == TOUCH && s.door_key == value;
      case ENTER_ZONE:
        return s.what == MOVE && s.to.zone == value && from.zone != value &&
               walkable_in_zone(s.to, keyquest) == widest_entry(value, keyquest);
      case ITEM:
        if (s.what != MOVE || s.to.zone != from.zone) return false;
        for (int c : item_cells)
          if (c == s.to.cell) return true;
        return false;
      case DOCTORS_DOOR: return s.what == XYBOR;
    }
    return false;
  }
  // Seeking an item, the walk stays in the zone.
  bool stays() const { return kind == ITEM; }
};

// The shortest walk from `start` to the goal, as keys; "" when none.
std::string plan(const Pos& start, int keyquest, const Goal& goal) {
  const int nodes = MAXZONES * ZONE_CELLS;
  auto node = [](const Pos& p) { return (p.zone - 1) * ZONE_CELLS + p.cell; };
  std::vector<int> before(nodes, -2);
  std::vector<char> key(nodes, 0);
  std::deque<Pos> queue{start};
  before[node(start)] = -1;
  while (!queue.empty()) {
    const Pos p = queue.front();
    queue.pop_front();
    for (char k : std::string("86427913")) {
      const Step s = step_from(p, k, keyquest);
      if (goal.reached(p, s)) {
        std::string keys(1, k);
        for (int n = node(p); before[n] >= 0; n = before[n]) keys.insert(keys.begin(), key[n]);
        return keys;
      }
      if (s.what != MOVE || before[node(s.to)] != -2) continue;
      if (goal.stays() && s.to.zone != start.zone) continue;
      before[node(s.to)] = node(p);
      key[node(s.to)] = k;
      queue.push_back(s.to);
    }
  }
  return "";
}

class Play {
 public:
  explicit Play(const GameDir& dir) : dir_(dir) {}

  // A new call: the agent logs in (made on the first call) and stands on
  // the zone map where its record says.
  void call() {
    game_.reset();
    game_fixture::Play play;
    play.random = game_fixture::quiet_dice();
    // Each call on a day of its own: the day's battles are whole again.
    play.date = date_after(calls_);
    game_ = std::make_unique<PtyProgram>(game_fixture::local_play(dir_, kCaller, play));
    if (first_) {
      ASSERT_TRUE(game_fixture::new_agent(*game_, "Seeker")) << game_->last_failure();
      first_ = false;
    } else {
      ASSERT_TRUE(game_fixture::known_agent(*game_)) << game_->last_failure();
    }
    ASSERT_TRUE(game_->wait_reply());
    const auto agent = game_fixture::read_agent(dir_, kCaller);
    ASSERT_TRUE(agent.has_value());
    ASSERT_EQ(agent->num("p_flag1a"), 2);
    pos_ = {static_cast<int>(agent->num("p_zone")), static_cast<int>(agent->num("p_position"))};
    ASSERT_EQ(agent->num("p_invent1"), keyquest_);
    ASSERT_TRUE(agent_shown()) << game_->screen().dump();
    steps_ = 0;
    ++calls_;
  }

  void hang_up_the_call() {
    game_->type("Q");
    ASSERT_EQ(game_->wait_exit(), 10);
  }

  // Cells of the agent's zone where the screen shows a hidden item.
  std::vector<int> items_shown() {
    std::vector<int> cells;
    const harness::Screen& s = game_->screen();
    for (int row = 1; row <= ZONE_ROWS; ++row)
      for (int col = 1; col <= ZONE_LENGTH; ++col)
        if (s.cell(row, col).ch == U'¶') cells.push_back(zone_cell(row, col));
    return cells;
  }

  Goal next_goal() {
    if (keyquest_ == KEYQUEST_ALL) return {Goal::DOCTORS_DOOR, 0, {}, keyquest_};
    if (keyquest_ % 2 == 0) return {Goal::TOUCH_DOOR, keyquest_ + 1, {}, keyquest_};
    const int zone = quest_zone(keyquest_);
    if (pos_.zone != zone) return {Goal::ENTER_ZONE, zone, {}, keyquest_};
    return {Goal::ITEM, zone, items_shown(), keyquest_};
  }

  // Walks toward the goal until it is reached, the zone changes or the
  // call's steps are used up. True once the battle at the doctor's door
  // has begun.
  bool walk() {
    Goal goal = next_goal();
    const std::string keys = plan(pos_, keyquest_, goal);
    if (goal.kind == Goal::ITEM && keys.empty()) {
      // No item where the agent can walk in this zone (or the quest began
      // here, after the zone was loaded): the next call's load hides them
      // anew.
      hang_up_the_call();
      call();
      return false;
    }
    EXPECT_FALSE(keys.empty()) << "no way from zone " << pos_.zone << " cell " << pos_.cell << " with p_keyquest "
                               << keyquest_;
    if (keys.empty()) {
      stuck_ = true;
      return false;
    }
    for (char k : keys) {
      // A call never ends in zone 33: an agent stored there wakes in the
      // center.
      if (steps_ >= kStepsPerCall && pos_.zone != 33) {
        hang_up_the_call();
        call();
        return false;
      }
      const Step s = step_from(pos_, k, keyquest_);
      ++steps_;
      ++total_steps_;
      if (goal.kind == Goal::ITEM && goal.reached(pos_, s)) {
        take_key(k, s.to);
        return false;
      }
      switch (s.what) {
        case TOUCH: touch_door(k, s.door_key); return false;
        case XYBOR: enter_the_doctors_battle(k); return true;
        default: break;
      }
      if (!game_fixture::press_settled(*game_, k) || !decline_any_battle()) {
        ADD_FAILURE() << "step " << k << ": " << game_->last_failure() << "\n" << game_->screen().dump();
        stuck_ = true;
        return false;
      }
      const bool new_zone = s.to.zone != pos_.zone;
      pos_ = s.to;
      if (!agent_shown()) {
        ADD_FAILURE() << "zone " << pos_.zone << " cell " << pos_.cell << " after " << k << "\n"
                      << game_->screen().dump();
        stuck_ = true;
        return false;
      }
      if (new_zone) return false;
    }
    return false;
  }

  bool stuck() const { return stuck_; }
  int calls() const { return calls_; }
  long total_steps() const { return total_steps_; }
  int keyquest() const { return keyquest_; }
  int declined() const { return declined_; }
  PtyProgram& game() { return *game_; }

 private:
  bool agent_shown() {
    return game_fixture::agent_at(*game_, zone_cell_row(pos_.cell), zone_cell_col(pos_.cell));
  }

  // A crossing of zone 33 longer than a call's quiet steps meets the
  // battle offer: declined, the step goes on. False when that fails.
  bool decline_any_battle() {
    if (!game_->screen().contains("(N)o")) return true;
    ++declined_;
    return game_fixture::press_settled(*game_, 'N');
  }

  void touch_door(char k, int door_key) {
    game_->type(std::string(1, k));
    ASSERT_TRUE(game_->wait_for("Any Key")) << game_->last_failure();
    const key_door_answer answer = key_door(door_key, keyquest_);
    ASSERT_TRUE(game_fixture::press_settled(*game_, ' ')) << game_->last_failure();
    keyquest_ = answer.keyquest;
    ASSERT_EQ(keyquest_, door_key) << "the door of key " << door_key << " did not start its quest";
  }

  void take_key(char k, const Pos& item) {
    const int key = keyquest_;
    game_->type(std::string(1, k));
    ASSERT_TRUE(game_->wait_for("Any Key")) << game_->last_failure();
    ASSERT_TRUE(game_fixture::press_settled(*game_, ' ')) << game_->last_failure();
    ASSERT_TRUE(game_->screen().contains("Key Quest Life")) << game_->screen().dump();
    std::string why;
    ASSERT_TRUE(shipped::cross_vault(*game_, why)) << "key " << key << ": " << why;
    game_->type(std::string(1, shipped::vault_walk().keys.back()));
    ASSERT_TRUE(game_->wait_for("Any Key")) << game_->last_failure();
    ASSERT_TRUE(game_fixture::press_settled(*game_, ' ')) << game_->last_failure();
    keyquest_ = key + 1;
    pos_ = item;
    ASSERT_TRUE(agent_shown()) << "back from the vault of key " << key << "\n" << game_->screen().dump();
    const auto agent = game_fixture::read_agent(dir_, kCaller);
    ASSERT_TRUE(agent.has_value());
    EXPECT_EQ(agent->num("p_invent1"), keyquest_);
  }

  void enter_the_doctors_battle(char k) {
    game_->type(std::string(1, k));
    ASSERT_TRUE(game_->wait_for("(N)o")) << game_->last_failure();
    game_->type("Y");
    ASSERT_TRUE(game_->wait_reply());
  }

  const GameDir& dir_;
  std::unique_ptr<PtyProgram> game_;
  bool first_ = true;
  bool stuck_ = false;
  Pos pos_{1, START_CELL};
  int keyquest_ = 0;
  int steps_ = 0;
  int calls_ = 0;
  long total_steps_ = 0;
  int declined_ = 0;
};

TEST(WholeGame, ANewAgentWinsEveryKeyAndReachesDoctorXyborsBattle) {
  GameDir dir;
  ASSERT_TRUE(dir.ok()) << dir.error();
  ASSERT_FALSE(shipped::vault_walk().keys.empty());
  Play play(dir);
  play.call();
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  bool at_battle = false;
  for (int stretch = 0; stretch < 2000 && !at_battle && !play.stuck(); ++stretch) {
    at_battle = play.walk();
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "p_keyquest " << play.keyquest();
  }
  ASSERT_TRUE(at_battle) << "p_keyquest " << play.keyquest();
  const auto agent = game_fixture::read_agent(dir, kCaller);
  ASSERT_TRUE(agent.has_value());
  EXPECT_EQ(agent->num("p_invent1"), KEYQUEST_ALL);
  EXPECT_EQ(agent->num("p_zone"), XYBOR_ZONE);
  EXPECT_EQ(agent->num("p_flag1a"), 5);  // the battle at Dr. Xybor's door
  play.game().hang_up();
  play.game().wait_exit();
  std::cerr << "won on foot in " << play.calls() << " calls and " << play.total_steps() << " zone steps, "
            << play.declined() << " battle offers declined\n";
}

}  // namespace
