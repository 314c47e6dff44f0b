// Rank and experience: the thresholds, promotion as the experience value is
// drawn, the penalty for being zapped in battle, and the rank scaling of
// prices and rewards.
#pragma once

#include "share/rank_rules.h"  // calcamt, rank_threshold

// Promotes the agent as far as its experience allows, one message and one
// pause per rank.
void rank_increase();
// Zapped in a battle: docked() when there is experience, then text 272.
void demote();
// Takes calcamt(50, 25, p_rank) from the experience, never below 0.
void docked();
// The threshold table screen, ranks 2 to 50.
void rank_scores();
