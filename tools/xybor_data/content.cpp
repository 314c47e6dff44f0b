/*
 * Fills one Content from a folder and checks it, going on after a finding so that one run reports
 * as much as it can. The order matters: the talk texts come before the list of needed ones, and
 * the schema before the records read with it.
 */
#include "tools/xybor_data/content.h"

#include <filesystem>

#include "tools/xybor_data/goods.h"
#include "tools/xybor_data/places.h"

namespace xybor::content {

bool load_and_check(const std::string& dir, Content& c, Diags& diags) {
  namespace fs = std::filesystem;
  const auto at = [&](const char* name) { return (fs::path(dir) / name).string(); };
  c = Content{};
  c.dir = dir;
  // Findings already in diags do not count against this content: 3 before and 3 after still
  // returns true.
  const size_t before = diags.size();
  load_schema(at("schema.txt"), c.schema, diags);
  for (const auto& f : talk_files(dir)) load_talk_file(f, c.talk, diags);
  check_text_places(c.talk, diags);
  if (load_needed(at("talk-needed.txt"), c.needed, diags)) check_needed(at("talk-needed.txt"), c.needed, c.talk, diags);
  load_world(at("zones"), c.world, diags);
  check_zones(c.world, diags);
  check_reachability(c.world, diags);
  load_missions(at("missions"), c.missions, diags);
  if (const Layout* center = c.missions.find(0)) check_center(*center, diags);
  for (const Layout& layout : c.missions.layouts) check_mission(layout, diags);
  load_droids(at("droids.txt"), c.droids, diags);
  load_records(at("tables"), c.schema, c.records, diags);
  check_store(c.records, diags);
  load_screens(at("screens"), c.screens, diags);
  // DRMAP.ANS is drawn from the whole world, so a single zone not loaded leaves it out.
  bool world_whole = true;
  for (int z = 1; z <= kZones; ++z) world_whole = world_whole && c.world.zones[z].loaded;
  if (world_whole) c.screens.push_back({"DRMAP.ANS", at("zones"), make_drmap(c.world)});
  return diags.size() == before;
}

}  // namespace xybor::content
