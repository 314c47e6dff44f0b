/*
 * Looks up the key regions in one table: from a zone to its key, and from a key to its quest zone,
 * colour and name.
 */
#include "tools/xybor_data/rules.h"

namespace xybor::content {
namespace {

struct KeyInfo {
  int key;
  int pc_colour;
  int quest_zone;
  const char* name;
  int zones[16];  // 0 ends the list; key 19 holds every zone not listed
};

constexpr KeyInfo kKeys[] = {
    {1, 4, 21, "red", {1, 4, 5, 11, 71, 80, 81, 90, 97, 98}},
    {3, 10, 3, "light green", {2, 3, 12, 13, 14, 15, 22, 25, 35, 45, 46, 47, 57, 58, 67, 68}},
    {5, 9, 14, "light blue", {6, 16, 17, 18, 28, 38, 48, 49, 59}},
    {7, 3, 6, "cyan", {23, 24, 29, 30, 34, 39, 40}},
    {9, 13, 18, "purple", {7, 8, 61, 62, 72, 82, 92}},
    {11, 15, 20, "white", {26, 27, 36, 37, 83, 84, 94}},
    {13, 6, 40, "brown", {9, 19, 20, 50, 60}},
    {15, 2, 58, "green", {43, 44, 53, 54, 63, 64, 73, 74}},
    {17, 1, 34, "blue", {55, 56, 65, 66, 75, 76, 77, 85, 86, 87}},
    {19, 11, 98, "light cyan", {}},
};

const KeyInfo& info(int key) {
  for (const auto& k : kKeys)
    if (k.key == key) return k;
  // An unknown key gets the last entry, key 19, so that entry must stay at index 9.
  return kKeys[9];
}

}  // namespace

int key_colour(int zone) {
  for (const auto& k : kKeys)
    for (int z : k.zones) {
      // This leaves only the current key's list. A list of 16 zones, such as light green's, has no
      // closing 0 and ends with the array.
      if (z == 0) break;
      if (z == zone) return k.key;
    }
  return 19;
}

int quest_zone(int key) { return info(key).quest_zone; }
int key_pc_colour(int key) { return info(key).pc_colour; }
const char* key_name(int key) { return info(key).name; }

}  // namespace xybor::content
