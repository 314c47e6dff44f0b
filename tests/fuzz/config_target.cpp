#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/door/config.h"
#include "tests/fuzz/targets.h"

namespace fuzz {

namespace {

bool custom(const char* keyword, const char* value) {
  // The game's own keyword: any value is taken as it stands.
  (void)value;
  return std::strcmp(keyword, "Tester") == 0;
}

}  // namespace

int config(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  od::Config config;
  std::vector<std::string> messages;
  od::read_config_text("XYBOR.CFG", in, config, custom, messages);
  // A few short messages, whatever the file holds.
  if (messages.size() > od::kConfigMessagesMax + 1) std::abort();
  for (const std::string& m : messages)
    if (m.size() > 300) std::abort();
  // Settings stay in their ranges.
  if (config.node < 0 || config.node > 65535) std::abort();
  if (config.inactivity < 0 || config.inactivity > 86400) std::abort();
  if (config.max_door_time < 0 || config.max_door_time > 1440) std::abort();
  if (config.log_file.empty()) std::abort();
  return 0;
}

std::vector<std::string> config_seeds() {
  return {
      "; the door's settings\r\nNode 4\r\nBBSDir /bbs/node4 ; drop files\nLogFileName xybor.log\n"
      "SysopName Sam Sysop\nInactivityTimeout 120\nMaximumDoorTime 45\nLocalMode yes\n"
      "RemoteCharset utf-8\nLockedBPS 38400\nStatusLine off\nTester Anna Berg\n",
      "Node 99999999999999999999\nInactivityTimeout -1\nLogFileName\nDisableLogging maybe\nFrob 1\n",
      std::string("MaximumDoorTime ") + std::string(300, '9') + "\n",
      // A NUL inside a keyword once let a long one pass as "Node".
      std::string("Node\0", 5) + std::string(500, 'x') + " 3\nTester\0x Anna\n",
  };
}

}  // namespace fuzz
