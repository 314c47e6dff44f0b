// The daily maintenance run and the game mode kept in the `maint` table.
#pragma once

#include "core/code.h"  // shortgame
#include "platform/table/d4.h"

extern DATA4* mainttable;
extern FIELD4 *m_year, *m_day, *m_month, *m_short;


// The run: dates the run, clears nodes, deletes idle agents, trims messages,
// empties the phone table, drops old news, packs every shared table.
void maintenance();
void openmmaint();
void maintopen();
void maintclose();
void readgamemode();
// The sysop's swap of the game mode.
void shortmode();
// Registers the maintenance run, the game mode and the agent editor
// (sysop/editor.h) as steps of start-up.
void sysop_register();
