// The game mode: the short game (fewer battles, challenges and trap games a
// day) or the long game, kept in the first record of `maint`.
#include "core/code.h"
#include "core/startup.h"
#include "platform/door/od.h"
#include "share/prompt.h"
#include "share/screen.h"
#include "sysop/editor.h"
#include "sysop/maint.h"
#include "sysop/rules.h"

void readgamemode() {
  maintopen();
  int stored = f4int(m_short);
  shortgame = game_mode_of(stored);
  if (stored != shortgame) f4assign_int(m_short, shortgame);
  maintclose();
}

void shortmode() {
  maintopen();
  bool long_now = f4int(m_short) == 2;
  clearset(17, 1);
  od_printf(long_now ? "Long mode is currently on." : "Short mode is currently on.");
  clearset(18, 1);
  od_printf("Do you wish to swap it?");
  if (yesorno(19, 1) == 1) {
    int mode = long_now ? 1 : 2;
    f4assign_int(m_short, mode);
    shortgame = mode;
    clearset(18, 1);
    clearset(17, 1);
    clearset(19, 1);
    od_printf(mode == 2 ? "Long mode is now on." : "Short mode is now on.");
  }
  maintclose();
}

void sysop_register() {
  register_start_step(START_MAINTENANCE, maintenance);
  register_start_step(START_GAME_MODE, readgamemode);
  editor_register();
}
