// The ends of a battle. Each end is settled in the agent record first (the
// battle of the day used, the module and position of where the agent goes,
// the record written) and shown afterwards, so that a hang-up during the
// messages and their key waits saves the agent with everything the battle
// gave and took, never with part of it.
#pragma once

// resetbattle(), the challenge's zone level, the new module and position,
// battleover, then the record written.
void battle_settle(int how);
// The beginner hints, the new module entered, the life warning.
void battle_finish(int how);
// The agent's last life point: half its money, zone 1, the experience
// penalty, the end settled, text 81.
void battle_defeat();
