// The once-a-day refresh of an agent's allowances and the beginner hints.
#include "core/code.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "share/allowances.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "share/seams.h"

long bank_interest(long shares) {
  if (shares <= 0) return 0;
  // The rate is the double nearest 0.15, which lies just below it; the
  // product is formed in extended precision and cut, so a multiple of 20
  // earns one gleckle less than an exact 15 per cent. Callers have seen
  // these amounts for years: keep the arithmetic.
  const double rate = 0.15;
  long double interest = static_cast<long double>(shares) * static_cast<long double>(rate);
  return static_cast<long>(interest);
}

void dailyupdate() {
  game_date today = clock_today();
  f4assign_int(p_year, today.year);
  f4assign_int(p_day, today.day);
  f4assign_int(p_month, today.month);
  f4assign_int(p_quota, 30);
  const daily_allowance allowance = allowance_for(shortgame);
  f4assign_int(p_battle, allowance.battles);
  f4assign_int(p_challs, allowance.challenges);
  f4assign_int(p_traplim, allowance.trap_games);
  f4assign_int(p_roamer, 1);
  f4assign_int(p_missflag, 1);
  f4assign_int(p_venus, 1);
  f4assign_int(p_invis2, 0);
  long shares = f4long(p_shares);
  if (shares > 0) {
    long interest = bank_interest(shares);
    clearset(17, 1);
    od_printf("You have earned %ld gleckles in bank interest.", interest);
    f4assign_long(p_shares, shares + interest);
    anykey();
  }
}

namespace {

struct hint {
  int moves;
  int battles_long;
  int battles_short;
  int text;
};

// The first matching row wins.
const hint zone_hints[] = {
    {6, 20, 10, 104},  {12, 20, 10, 105}, {3, 19, 9, 82},    {9, 19, 9, 106},
    {15, 19, 9, 107},  {7, 18, 8, 110},   {16, 18, 8, 109},  {7, 17, 7, 113},
    {15, 17, 7, 115},  {4, 16, 6, 114},   {9, 16, 6, 116},   {6, 14, 5, 117},
    {12, 14, 5, 118},  {7, 12, 4, 119},   {15, 12, 4, 108},  {2, 12, 3, 120},
    {8, 11, 3, 121},   {6, 10, 2, 111},   {12, 10, 2, 112},
};

}  // namespace

int hint_text(int module, int life, int moves, int battles, int game_mode) {
  const module_hints hints = module_at(module).hints;
  if (hints == HINTS_CENTER) return life < 2 ? 103 : 102;
  if (hints != HINTS_ZONE) return 0;
  for (const hint& h : zone_hints) {
    int left_today = game_mode == 2 ? h.battles_long : h.battles_short;
    if (h.moves == moves && left_today == battles) return h.text;
  }
  return 0;
}

void NewAgent() {
  int text = hint_text(f4int(p_module), f4int(p_life), movecounter, f4int(p_battle), shortgame);
  if (text != 0) talk(text, 21, 1);
}
