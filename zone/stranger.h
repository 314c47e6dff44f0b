// The roaming stranger: a figure that shows up on the zone map at most once
// a day per agent (p_roamer), wanders one free cell a step and, when it
// reaches the agent, offers the lab. Its position is a screen position kept
// across zone changes; a zone redraw does not draw it, its next step does.
#pragma once

// The stranger's screen position; row 0 until it is first placed in this run.
extern int roamrow, roamcol;

// One step of the stranger (zone operation 7): placed on a free cell left
// of column 53 the first time, then a move to a free neighbour; its catch
// clears p_roamer and runs the lab offer.
void roamer();
// The lab offer the catch runs (center operation 13), a row the center
// registers from its own folder, once at start-up: its floor is above the
// zone's. A second registration, or a catch with none registered, is a
// program fault (share/fault.h), and then no offer is made.
void register_stranger_lab(void (*offer)());
void stranger_lab();

// The loop's roaming event: while p_roamer is 1, it starts with a chance of
// one in a hundred a step and then runs roamer() on every step.
bool roaming_event();
