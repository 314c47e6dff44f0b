// Large `players` tables for the benchmarks: many agents written straight
// into PLAYERS.DBF after the records already there, then the index built
// afresh from the records, as the sysop's reindex does. Every agent is a
// copy of a template record (an agent the fixture added) with its own name,
// alias, zone, position and experience.
#pragma once

#include <functional>
#include <string>

namespace bench {

struct Placed {
  int zone = 1;
  int position = 0;
  int node = 0;
  long exper = 1000;
  int month = 10, day = 21;  // the fixture's day: no daily refresh, no expiry
};

// Appends `count` agents to the `players` table of `game_dir`, agent i
// placed as place(i) says, copied from record `template_recno`; false
// (with a line on standard error) when the table cannot be written.
bool add_population(const std::string& game_dir, long count, long template_recno,
                    const std::function<Placed(long)>& place);

}  // namespace bench
