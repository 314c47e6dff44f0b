// All of the shipped content, read from content/ and checked as a whole.
#pragma once

#include <string>
#include <vector>

#include "tools/xybor_data/diag.h"
#include "tools/xybor_data/droids.h"
#include "tools/xybor_data/missions.h"
#include "tools/xybor_data/records.h"
#include "tools/xybor_data/schema.h"
#include "tools/xybor_data/screens.h"
#include "tools/xybor_data/talk.h"
#include "tools/xybor_data/walk.h"
#include "tools/xybor_data/zones.h"

namespace xybor::content {

struct Content {
  std::string dir;
  Schema schema;
  TalkSet talk;
  std::vector<NeededText> needed;
  World world;
  Missions missions;
  Droids droids;
  std::vector<RecordFile> records;
  std::vector<Screen> screens;  // the sources, then DRMAP.ANS
};

// Reads everything and applies every rule; returns true when nothing is
// wrong. The findings name the file, line and column at fault.
bool load_and_check(const std::string& content_dir, Content& content, Diags& diags);

}  // namespace xybor::content
