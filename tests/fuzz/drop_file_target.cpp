/*
 * Treats the first input byte as the choice of drop file format and the rest as the file's
 * contents, then parses them. An accepted file must name a caller and keep its numbers in range,
 * and a refused one must give an error text; anything else aborts. The seeds are built with the
 * same leading byte, so they reach the intended reader.
 */
#include <climits>
#include <cstdlib>
#include <map>

#include "platform/door/dropfile.h"
#include "tests/fixture/drop_lines.h"
#include "tests/fuzz/targets.h"

namespace fuzz {

namespace {

const char* const kKinds[] = {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "CHAIN.TXT",
                              "SFDOORS.DAT", "CALLINFO.BBS", "EXITINFO.BBS"};
// Counted from the array, so a new name is picked up by the modulo below. Seeds choose by index,
// so the order of the names matters to them.
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

std::string seed(size_t kind, const std::string& contents) { return std::string(1, char(kind)) + contents; }

}  // namespace

int drop_file(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The modulo lets any byte choose a reader: 8 gives index 1, DOOR.SYS.
  const char* kind = kKinds[data[0] % kKindCount];
  std::string contents(reinterpret_cast<const char*>(data + 1), size - 1);
  od::DropInfo info;
  std::string error;
  if (od::parse_drop_file(kind, contents, info, error)) {
    // What the kit goes on to use: a caller named, numbers in range.
    if (info.user_name.empty()) std::abort();
    // -1 is the lowest value let through; anything below it aborts.
    if (info.seconds_left < -1) std::abort();
    if (info.node < 0 || info.node > 65535) std::abort();
    if (info.screen_rows < 0 || info.screen_rows > 255) std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  return 0;
}

std::vector<std::string> drop_file_seeds() {
  using door_test::lines;
  std::string exitinfo(1300, '\0');
  // The name is stored with its length in front: 4 at offset 241, then the four letters from 242.
  exitinfo[241] = 4;
  exitinfo.replace(242, 4, "Anna");
  exitinfo[1293] = char(0xFF);
  exitinfo[1294] = char(0xFF);
  return {
      seed(0, lines(11, {{1, "2"}, {2, "7"}, {6, "Jane Caller"}, {7, "Janey"}, {9, "71582789"}, {10, "1"}, {11, "3"}})),
      seed(0, lines(11, {{6, "Jane"}, {9, "-99999999999999999999"}}, "\n")),
      seed(1, lines(52, {{1, "COM1:"}, {4, "2"}, {10, "John Q Public"}, {18, "9999999999"}, {19, "30"}, {20, "GR"}})),
      seed(1, lines(31, {{10, "Plain"}, {18, ""}, {19, "71582789"}})),
      seed(2, lines(13, {{4, "COM2"}, {7, "MARY"}, {8, "SMITH"}, {10, "2"}, {12, "2147483647"}})),
      seed(3, lines(31, {{2, "Handle"}, {3, "Will Wiv"}, {14, "1"}, {16, "1e300"}, {21, "KB"}})),
      seed(3, lines(31, {{3, "Will"}, {16, "-nan"}})),
      seed(4, lines(30, {{2, "Spit Fire"}, {5, "2400"}, {7, "40000000"}, {10, "TRUE"}, {24, "5"}})),
      seed(5, lines(36, {{1, "Wild Cat"}, {2, "5"}, {5, "-2147483648"}, {6, "COLOR"}, {35, "99999999999"}})),
      seed(6, exitinfo),
  };
}

}  // namespace fuzz
