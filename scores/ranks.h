// Rank and experience: the thresholds, promotion as the experience value is
// drawn, the penalty for being zapped in battle, and the rank scaling of
// prices and rewards.
#pragma once

// base + step x (level - 1) when level > 1, else base.
long calcamt(long base, long step, int level);
// The experience needed to leave rank r: 2000 for rank 1 (and below),
// r x r x 1000 from rank 2 on.
long rank_threshold(int rank);
// Promotes the agent as far as its experience allows, one message and one
// pause per rank.
void rank_increase();
// Zapped in a battle: docked() when there is experience, then text 272.
void demote();
// Takes calcamt(50, 25, p_rank) from the experience, never below 0.
void docked();
// The threshold table screen, ranks 2 to 50.
void rank_scores();
