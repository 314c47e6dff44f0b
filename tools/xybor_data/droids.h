// The droid designs: content/droids.txt. "#" lines are comments; "@N"
// opens design N (1 to 6); the six lines after it are the design's two
// frames of 3 x 3 cells, frame 1 first. Record k of the droid table is cell
// k - 1 of every design. The file is optional until the designs ship.
#pragma once

#include <array>
#include <string>

#include "tools/xybor_data/diag.h"

namespace xybor::content {

constexpr int kDroidDesigns = 6;
constexpr int kDroidCells = 18;

struct Droids {
  bool present = false;
  std::array<std::string, kDroidDesigns + 1> design;  // 18 CP437 bytes, index 1 to 6
};

void load_droids(const std::string& path, Droids& droids, Diags& diags);

}  // namespace xybor::content
