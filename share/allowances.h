// The daily allowances: what the once-a-day refresh gives an agent back
// (core/daily.cpp), by game mode, the sysop's choice kept in `maint`
// (1 the short game, 2 the long one). The agent editor lets the sysop type
// up to the long game's, and the mission offer counts the battles fought
// from them. One home for all three; header-only.
#pragma once

struct daily_allowance {
  int battles;     // p_battle
  int challenges;  // p_challs
  int trap_games;  // p_traplim
};

inline constexpr daily_allowance SHORT_GAME_ALLOWANCE{10, 3, 1};
inline constexpr daily_allowance LONG_GAME_ALLOWANCE{20, 5, 3};

inline constexpr daily_allowance allowance_for(int game_mode) {
  return game_mode == 2 ? LONG_GAME_ALLOWANCE : SHORT_GAME_ALLOWANCE;
}

// The mission offer comes after this many of the day's battles.
inline constexpr int MISSION_OFFER_AFTER_BATTLES = 7;
