// The shipped goods (content/tables/store.txt) against the rules the game
// keeps for every store record (center/goods.h) and the ones its screens
// rely on: unique item numbers no larger than the number of records (the
// purchase prompt refuses a larger one), each department's items in one
// run of numbers, and item 50, the zapper every new agent starts with.
#pragma once

#include <vector>

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/records.h"

namespace xybor::content {

// The number new agents find in their zapper slot.
constexpr long kStartingZapper = 50;

void check_store(const std::vector<RecordFile>& records, Diags& diags);

}  // namespace xybor::content
