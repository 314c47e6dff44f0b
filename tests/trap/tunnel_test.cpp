// The tunnel's rules, one cycle at a time with chosen dice.
#include <gtest/gtest.h>

#include <string>

#include "trap/tunnel.h"

namespace {

constexpr int kDrift = 50;  // a turn die that keeps the drift
constexpr int kTurn = 5;    // a turn die that reverses it

struct cycle_case {
  const char* name;
  tunnel start;
  std::string keys;  // typed during the cycle
  int turn, side;
  int left, right, agent, drift, cycles;
  bool hit;
};

tunnel at(int left, int right, int agent, int drift, int cycles = 0) {
  tunnel t;
  t.left = left;
  t.right = right;
  t.agent = agent;
  t.drift = drift;
  t.cycles = cycles;
  return t;
}

const cycle_case cycles[] = {
    {"DriftShiftsBothWalls", at(1, 32, 17, TRAP_RIGHT), "", kDrift, 0, 2, 33, 17, TRAP_RIGHT, 1, false},
    {"TurnDieReversesWithoutShifting", at(5, 36, 17, TRAP_RIGHT), "", kTurn, 0, 5, 36, 17, TRAP_LEFT, 1, false},
    {"EveryKeyOfTheCycleCounts", at(10, 41, 20, TRAP_LEFT), "44", kTurn, 0, 10, 41, 18, TRAP_RIGHT, 1, false},
    {"OtherKeysAreDropped", at(10, 41, 20, TRAP_LEFT), "5x8", kTurn, 0, 10, 41, 20, TRAP_RIGHT, 1, false},
    {"SixStepsRight", at(10, 41, 20, TRAP_LEFT), "66", kTurn, 0, 10, 41, 22, TRAP_RIGHT, 1, false},
    {"LeftEdgeBouncesRight", at(1, 32, 17, TRAP_LEFT), "", kDrift, 0, 1, 32, 17, TRAP_RIGHT, 1, false},
    {"RightEdgeBouncesLeft", at(48, 79, 60, TRAP_RIGHT), "", kDrift, 0, 48, 79, 60, TRAP_LEFT, 1, false},
    {"HundredthCycleNarrowsFromTheLeft", at(10, 41, 20, TRAP_RIGHT, 99), "", kTurn, 49, 11, 41, 20, TRAP_LEFT, 0, false},
    {"HundredthCycleNarrowsFromTheRight", at(10, 41, 20, TRAP_RIGHT, 99), "", kTurn, 50, 10, 40, 20, TRAP_LEFT, 0, false},
    {"WallTestUsesThePositionAfterTheKeys", at(10, 41, 11, TRAP_LEFT), "4", kTurn, 0, 10, 41, 10, TRAP_RIGHT, 1, true},
    {"DriftCarriesTheLeftWallOntoTheAgent", at(16, 47, 17, TRAP_RIGHT), "", kDrift, 0, 17, 48, 17, TRAP_RIGHT, 1, true},
    {"RightWallReachedByAStep", at(10, 41, 40, TRAP_LEFT), "6", kTurn, 0, 10, 41, 41, TRAP_RIGHT, 1, true},
};

void PrintTo(const cycle_case& c, std::ostream* os) { *os << c.name; }

class TunnelCycle : public testing::TestWithParam<cycle_case> {};

TEST_P(TunnelCycle, MovesWallsAndAgent) {
  const cycle_case& c = GetParam();
  tunnel t = c.start;
  for (char key : c.keys) tunnel_key(t, key);
  EXPECT_EQ(tunnel_move(t, c.turn, c.side), c.hit);
  EXPECT_EQ(t.left, c.left);
  EXPECT_EQ(t.right, c.right);
  EXPECT_EQ(t.agent, c.agent);
  EXPECT_EQ(t.drift, c.drift);
  EXPECT_EQ(t.cycles, c.cycles);
}

INSTANTIATE_TEST_SUITE_P(Cases, TunnelCycle, testing::ValuesIn(cycles),
                         [](const auto& info) { return std::string(info.param.name); });

// Cycles survived before a wall meets the agent, as the game counts them.
long play(tunnel t, int (*turn_die)(long cycle), int side_die) {
  for (long cycle = 0;; ++cycle)
    if (tunnel_move(t, turn_die(cycle), tunnel_narrows(t) ? side_die : 0)) return cycle;
}

TEST(Tunnel, AStillAgentIsCaughtByTheDriftAfterFifteenCycles) {
  // The left wall starts 16 columns away and comes one column a cycle.
  EXPECT_EQ(play(tunnel{}, [](long) { return kDrift; }, 0), 15);
}

TEST(Tunnel, AStillAgentBetweenTurningWallsLastsUntilTheTunnelClosesOnIt) {
  // The drift turns every cycle, so the walls only ever close in: from the
  // left on the dice below, 16 narrowings reach the agent.
  const long survived = play(tunnel{}, [](long) { return kTurn; }, 0);
  EXPECT_EQ(survived, 16 * 100 - 1);
}

TEST(Tunnel, NarrowsOnlyOnTheHundredthCycle) {
  tunnel t;
  t.cycles = 98;
  EXPECT_FALSE(tunnel_narrows(t));
  t.cycles = 99;
  EXPECT_TRUE(tunnel_narrows(t));
}

}  // namespace
