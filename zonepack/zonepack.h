// The zone pack: the agent's six gadgets for the zone map (map views,
// teleports, scanner charges, radar uses, invisibility and transmitter
// uses), counted in the agent record and bought at the store and the lab.
// "Z" on the zone map shows the counts and offers the menu.
#pragma once

#include <vector>

// Shows the six counts from row 18; mode 1 then offers the menu when any
// count is above 0 (the zone map's "Z"); mode 2 (the store) only shows them.
void zonepak(int mode);
// The menu: 0 leaves; 1 to 6 use a gadget while its count lasts (3, the
// scanner, only says that the zone screen uses it by itself).
void zonepak2();
// Asks for a zone and goes there: 0 calls it off, zones 32, 33 and above
// 100 are refused, both free; 1 is the center; any other lands where
// teleport_landing() says.
void teleport();
// The world map: DRMAP.ANS, "Any Key...", the module redrawn.
void drmap();

// Where a teleport to cell `cell` of zone `zone` sets the agent down, in the
// world of `layouts` (zone z's cells at z * ZONE_CELLS) for an agent of key
// progress `keyquest`: the cell itself when the agent could walk there
// (walk_world) and it is free (blank or a diamond); else, in the same zone,
// the nearest such cell; else, when the zone has none (a zone its keys do
// not open yet, or one without a way in), the nearest such cell of the
// nearest zone that has one. Nearest cell: the least squared distance in
// rows and columns on the map, ties to the lower cell index; nearest zone:
// the least squared distance between the zones' places on the world's ten
// by ten grid, ties to the lower number. Zones 1, 32 and 33 are never a
// substitute (1 is the center's, the others are refused).
struct landing {
  int zone;
  int cell;
};
landing teleport_landing(const std::vector<unsigned char>& layouts, int keyquest, int zone, int cell);
// The layouts of the `zone` table, as teleport_landing reads them.
std::vector<unsigned char> zone_layouts();

// Registers "Z" and the lab screen's counts (center/store.h).
void zonepack_register();
