// What the editor accepts as a typed number, the bounds of the two values
// that hang together (life and its maximum), and the form of an alias.
#include <gtest/gtest.h>

#include "sysop/editor_rules.h"

namespace {

TEST(EditorRules, WholeNumbersAsTyped) {
  struct number_case {
    const char* typed;
    bool ok;
    long value;
  };
  const number_case cases[] = {
      {"42", true, 42},
      {"  42 ", true, 42},
      {"-7", true, -7},
      {"0", true, 0},
      {"2147483647", true, 2147483647L},
      {"-2147483648", true, -2147483647L - 1},
      {"2147483648", false, 0},    // past the 32-bit range
      {"99999999999", false, 0},   // eleven digits
      {"12a", false, 0},
      {"a12", false, 0},
      {"1 2", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"+5", false, 0},
      {"--5", false, 0},
  };
  for (const number_case& c : cases) {
    long value = -99;
    EXPECT_EQ(parse_whole(c.typed, &value), c.ok) << '"' << c.typed << '"';
    EXPECT_EQ(value, c.ok ? c.value : -99) << '"' << c.typed << '"';
  }
}

TEST(EditorRules, LifeStaysWithinItsMaximum) {
  struct range_case {
    bound_kind kind;
    long life, maxlife;
    long low, high;
  };
  const range_case cases[] = {
      {BOUND_FIXED, 30, 40, 1, 1001},
      {BOUND_UP_TO_MAXLIFE, 30, 40, 1, 40},
      {BOUND_FROM_LIFE, 30, 40, 30, 1001},
      // A record out of step (another tool wrote it) keeps a usable range.
      {BOUND_UP_TO_MAXLIFE, 30, 0, 1, 1001},
      {BOUND_FROM_LIFE, 5000, 40, 1, 1001},
  };
  for (const range_case& c : cases) {
    value_range r = range_of(c.kind, 1, 1001, c.life, c.maxlife);
    EXPECT_EQ(r.low, c.low) << c.kind << " life " << c.life << " max " << c.maxlife;
    EXPECT_EQ(r.high, c.high) << c.kind << " life " << c.life << " max " << c.maxlife;
  }
}

TEST(EditorRules, AliasForm) {
  struct alias_case {
    const char* alias;
    bool ok;
  };
  const alias_case cases[] = {
      {"Zapper", true},   {"Al", true},        {"Twelve Chars", true}, {"Ab  ", true},
      {"A", false},       {"", false},         {"Thirteen Char", false}, {" Ab", false},
      {"Ab`y", false},    {"Ab@X", false},     {"Ab{", false},         {"Ab\x01", false},
  };
  for (const alias_case& c : cases) EXPECT_EQ(alias_well_formed(c.alias), c.ok) << '"' << c.alias << '"';
}

}  // namespace
