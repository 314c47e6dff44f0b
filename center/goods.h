// The goods of the `store` table: the kinds of item, the departments that
// list them and the bounds a sound record keeps. Header-only, so that the
// game (which skips an unsound record and logs it) and xybor-data (which
// refuses it with its file and line) apply the same rule.
#pragma once

namespace goods {

// Item kinds (s_type).
enum kind {
  KIND_LIFE = 1,
  KIND_HEAD = 2,
  KIND_ARMS = 3,
  KIND_LEGS = 4,
  KIND_TORSO = 5,
  KIND_SHIELD = 6,  // refunded at login; no department lists or sells it
  KIND_ZAPPER = 7,
  KIND_WAVES = 8,
  KIND_LABEL = 9,   // a label only: buys nothing
  KIND_GIFT_FIRST = 30,
  KIND_GIFT_LAST = 39,
  KIND_MAP = 41,
  KIND_TELEPORT = 42,
  KIND_RADAR = 43,
  KIND_LAB_LIFE = 44,
  KIND_LAB_WAVES = 45,
  KIND_TRANSMITTER = 46,
  KIND_INVISIBILITY = 48,
  KIND_SCANNER = 49,
};

// Departments of the department screen: an equipment department lists the
// kind of its number; these two list a range of kinds.
enum { DEPT_ROMANCE = 30, DEPT_LAB = 41 };

// Stock caps of the agent record.
constexpr long kMaxLifecaps = 999;
constexpr long kMaxWaves = 9999;
// The highest item number (a 16-bit slot) and price (a 32-bit amount).
constexpr long kMaxNumber = 32767;
constexpr long kMaxCost = 2000000000;

// Armour is level 1 to 8 of the battle's armour colours.
constexpr bool armour_kind(long k) { return k >= KIND_HEAD && k <= KIND_SHIELD; }
constexpr bool gift_kind(long k) { return k >= KIND_GIFT_FIRST && k <= KIND_GIFT_LAST; }
// The lab's goods; kind 47 is no item.
constexpr bool lab_kind(long k) { return k >= KIND_MAP && k <= KIND_SCANNER && k != 47; }
constexpr bool known_kind(long k) {
  return (k >= KIND_LIFE && k <= KIND_LABEL) || gift_kind(k) || lab_kind(k);
}
// Kinds whose s_uses is the quantity added to the agent's stock.
constexpr bool counted_kind(long k) {
  return k == KIND_LIFE || k == KIND_WAVES || lab_kind(k);
}
// A zapper's strength is the weapon number of its shots: 1 to 10, or 15.
constexpr bool weapon_number(long w) { return (w >= 1 && w <= 10) || w == 15; }

// Does item kind `k` belong to department `d`?
constexpr bool in_department(int d, long k) {
  if (d == DEPT_ROMANCE) return gift_kind(k);
  if (d == DEPT_LAB) return lab_kind(k);
  return d < DEPT_ROMANCE && k == d;
}
// The department listing a run of items ends at an item of kind `k`: for an
// equipment department any other kind, for the romance shop a kind above
// 39, for the lab a kind above 49.
constexpr bool ends_department(int d, long k) {
  if (d < DEPT_ROMANCE) return k != d;
  if (d == DEPT_ROMANCE) return k > KIND_GIFT_LAST;
  return k > KIND_SCANNER;
}

struct item {
  long num, kind, cost, deflect, uses;
};

// nullptr for a sound record, otherwise what is wrong with it.
constexpr const char* fault(const item& i) {
  if (i.num < 1 || i.num > kMaxNumber) return "s_num is an item number from 1 to 32767";
  if (!known_kind(i.kind)) return "s_type is no kind of item (1 to 9, 30 to 39, 41 to 46, 48, 49)";
  if (i.cost < 1 || i.cost > kMaxCost) return "s_cost is a price from 1 to 2000000000 gleckles";
  if (armour_kind(i.kind) && (i.deflect < 1 || i.deflect > 8))
    return "s_deflect of armour is its level, 1 to 8";
  if (i.kind == KIND_ZAPPER && !weapon_number(i.deflect))
    return "s_deflect of a zapper is its weapon number, 1 to 10 or 15";
  if (gift_kind(i.kind) && (i.deflect < 0 || i.deflect > 1000))
    return "s_deflect of a gift is its romance points, 0 to 1000";
  if ((i.kind == KIND_WAVES || i.kind == KIND_LAB_WAVES) && (i.uses < 1 || i.uses > kMaxWaves))
    return "s_uses of waves is the number of waves, 1 to 9999";
  if (counted_kind(i.kind) && i.kind != KIND_WAVES && i.kind != KIND_LAB_WAVES &&
      (i.uses < 1 || i.uses > kMaxLifecaps))
    return "s_uses is the quantity the item adds, 1 to 999";
  return nullptr;
}

}  // namespace goods
