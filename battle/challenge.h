// Agent challenges (module 10): a battle against another agent's figure as
// its record in `players` holds it when the challenge starts: its armour,
// its zapper and its life. The record is read once and never written; the
// other agent learns of the challenge from the one news line its end
// writes. The turn and the ends are the droid battle's, with the
// differences the arena asks of the hooks (battle.h, challenge_hooks).
#pragma once

// The other agent's alias, trailing blanks removed.
extern char challengee[13];
// Its name, trailing blanks removed (a board's caller's carries the tag).
extern char challengee_name[37];
// Waves per firing of the other agent's zapper: kept from the last
// challenge of the run when it has none, 0 before any.
extern int shots2;

// Battle operation 5: the current `players` record is the agent being
// challenged. Loads it as the opponent, seeks the caller's own record
// again and enters module 10.
void loadchallengee();
// The opponent's glyphs: the agent pose of `key` in the current frame.
void fillchallengee(int key);
// The pose of its direction of move (1 down, 2 right, 3 up, 4 left); any
// other direction keeps the glyphs it has.
void challenge_pose(int direction);
// The set-up's figure: the opponent standing, so that the glyphs of a
// droid fought earlier in the run never show on it.
void challenge_setup_figure();
// The side panel of a challenge and its three changing lines.
void challmenu1();
void chall_life();
// The news line of the challenge's end: 1 won, 2 lost, anything else
// wimped out.
void who_won(int result);
// The news line itself, for the aliases and result given (at most 85
// characters and the terminator).
void challenge_news_line(const char* challenger, const char* challenged, int result, char* out,
                         unsigned size);
// The same with each alias followed by its board's tag, "Zapper (BBB)",
// for agents of boards' callers (share/board_tag.h) when tags are shown;
// a line that would not fit with the tags is written without them.
void challenge_news_tagged(const char* challenger, const char* challenger_name, const char* challenged,
                           const char* challenged_name, int result, char* out, unsigned size);

// Registers module 10, the arena's challenge hooks and the challenge of a
// meeting on the zone map (zone/meeting.h).
void challenge_register();
