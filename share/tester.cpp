/*
 * Keeps the testers' names from the configuration in a fixed array and looks the current caller up
 * in it. The order of the lines matters, since the first name stored gets the higher level.
 */
#include "share/tester.h"

#include <strings.h>

#include <cstring>

#include "platform/door/od.h"
#include "share/board_tag.h"
#include "share/fault.h"

namespace {
// A setting read once at start-up; a BBS has a handful of testers.
constexpr int max_testers = 16;
char testers[max_testers][36];
int testers_used = 0;
bool (*others_own)(const char* keyword) = nullptr;
}  // namespace

void tester_add(const char* name) {
  // Names past the sixteenth are dropped silently.
  if (testers_used == max_testers || name == nullptr) return;
  // The name is the rest of the line, trailing blanks dropped.
  char buf[36];
  std::strncpy(buf, name, sizeof buf - 1);
  buf[sizeof buf - 1] = '\0';
  // Trimming follows the cut to 35 characters, so blanks exposed by the cut go too.
  for (int n = static_cast<int>(std::strlen(buf)); n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t'); --n)
    buf[n - 1] = '\0';
  if (buf[0] == '\0') return;
  std::memcpy(testers[testers_used++], buf, sizeof buf);
}

// Resetting the count is enough, as lookups stop at testers_used.
void tester_clear() { testers_used = 0; }

int tester_count() { return testers_used; }

void tester_config_others(bool (*owns)(const char* keyword)) {
  if (owns != nullptr && others_own != nullptr) {
    program_fault("tester: the other program's keywords registered twice");
    return;
  }
  others_own = owns;
}

bool tester_config(const char* keyword, const char* value) {
  if (keyword == nullptr) return false;
  // The other program's test runs first, so a keyword it claims never reaches the game's own.
  if (others_own && others_own(keyword)) return true;
  if (board_tags_config(keyword, value)) return true;
  if (strcasecmp(keyword, "Tester") != 0) return false;
  tester_add(value);
  return true;
}

int is_tester() {
  for (int i = 0; i < testers_used; ++i)
    if (std::strcmp(testers[i], od_control.user_name) == 0) return i == 0 ? 2 : 1;
  return 0;
}
