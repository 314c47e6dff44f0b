// The arithmetic of ranks: the scaling of prices and rewards by rank and the
// experience each rank needs. Header-only; the promotion itself and the
// screens are the scores area's (scores/ranks.h).
#pragma once

// base + step x (level - 1) when level > 1, else base.
inline long calcamt(long base_amount, long step, int level) {
  if (level > 1) return base_amount + step * (level - 1);
  return base_amount;
}

// The experience needed to leave rank r: 2000 for rank 1 (and below),
// r x r x 1000 from rank 2 on. Wide arithmetic: a rank past 181 must not
// wrap to a threshold below the experience, which would promote without end.
inline long rank_threshold(int rank) {
  if (rank <= 1) return 2000;
  return static_cast<long>(rank) * rank * 1000;
}
