// The romance shop's gift: the recipient, the store's romance department,
// the card and the delivery.
//
// The charge, the points and the message belong together: the gift is
// charged and its points given in the same step as the message is stored,
// after the last key the caller presses, so a hang-up anywhere before it
// leaves neither and a hang-up after it leaves both. The agent's record is
// written at once, so no later flush point is needed for the charge.
#include "center/romance.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "center/center.h"
#include "center/goods.h"
#include "center/store.h"
#include "core/loop.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/rankings.h"
#include "scores/status.h"
#include "share/fault.h"
#include "share/prompt.h"
#include "share/screen.h"

namespace {

int (*card_writer)(const char* alias, const char* text) = nullptr;

constexpr int kQuestion = 71, kLeaving = 72, kForYourself = 73, kCardNumbers = 189;
constexpr int kDelivered = 190, kRecipientGone = 101;
constexpr int kCardTexts = 10;  // a gift of kind k offers the card of text k + 10
// The longest message: the buyer's alias, the gift's name and the card's
// inscription fit well inside it.
constexpr std::size_t kCardMessage = 241;

void gift_message(char* out, std::size_t size, const char* buyer, const char* gift,
                  const char* inscription) {
  std::snprintf(out, size, "`b r`%s `b y`has purchased a `b g`%s `b y`for you. `b bl`The card reads: \n\r`b m`%s",
                buyer, gift, inscription);
}

// A refusal on row 17 that waits for a key; the caller's record is current again.
void refuse(int text) {
  clearscreen(17);
  talk(text, 17, 1);
  seekplayer();
  anykey();
}

// Asks for the recipient until one is named: its alias in `to`, and false
// when the caller leaves the shop instead.
bool choose_recipient(char* to, unsigned size) {
  for (;;) {
    talk(kQuestion, 17, 1);
    switch (od_get_answer("123")) {
      case '1':
        scores(1);
        break;
      case '2':
        if (lookagent() != 0) break;
        // A record the sysop's tool marked deleted keeps its alias until the
        // maintenance run packs the table; nobody reads its messages.
        if (d4deleted(players)) {
          refuse(kRecipientGone);
          break;
        }
        field_text(p_alias, to, size);
        seekplayer();
        return true;
      default:
        clearscreen(18);
        talk(kLeaving, 17, 1);
        anykey();
        clearset(17, 1);
        return false;
    }
  }
}

// The card's three inscriptions (text kind + 10, captured as saytalk1..3)
// and the choice among them.
const char* choose_inscription(long kind) {
  colormitem(15);
  talk(static_cast<int>(kind) + kCardTexts, 19, 3);
  talk2(kCardNumbers, 19, 1);
  input_field(22, 13, 1);
  switch (od_get_answer("123")) {
    case '1': return saytalk1;
    case '2': return saytalk2;
    default: return saytalk3;
  }
}

void announce(const char* gift, const char* to, bool for_yourself) {
  clearscreen(19);
  if (for_yourself) {
    talk(kForYourself, 17, 1);
    return;
  }
  // The name and the alias are data: colour codes in them are not applied.
  clearset(17, 1);
  od_printf("`b y`'You have just purchased a `b g`");
  od_disp_str(gift);
  od_printf("`b y`. I'll wrap it and have it delivered");
  clearset(18, 1);
  od_printf("to `b r`");
  od_disp_str(to);
  od_printf("`b y`. What would you like to have inscribed on the card?'");
}

// The gift that the romance department left current, for `to`.
void deliver(const char* to) {
  char gift[21];
  field_text(s_item, gift, sizeof gift);
  const long kind = f4long(s_type);
  const long cost = f4long(s_cost);
  const int points = f4int(s_deflect);
  char from[13];
  field_text(p_alias, from, sizeof from);
  announce(gift, to, std::strcmp(from, to) == 0);
  const char* inscription = choose_inscription(kind);

  char text[kCardMessage + 1];
  gift_message(text, sizeof text, from, gift, inscription);
  if (send_card(to, text) != 0) {
    refuse(kRecipientGone);
    return;
  }
  f4assign_long(p_gleckles, f4long(p_gleckles) - cost);
  f4assign_int(p_romance, f4int(p_romance) + points);
  flushplayer();

  clearscreen(19);
  talk(kDelivered, 17, 1);
  clearset(18, 1);
  od_printf("`b y`You gain `b g`%d `b r`romance points `b y`for your generosity!", points);
  score_gleckles();
}

}  // namespace

void register_card_writer(int (*write)(const char* alias, const char* text)) {
  if (card_writer != nullptr || write == nullptr) {
    program_fault("romance: the card writer registered twice or empty");
    return;
  }
  card_writer = write;
}

int send_card(const char* alias, const char* text) {
  if (card_writer == nullptr) {
    program_fault("romance: the card writer registered by no area");
    return 1;
  }
  return card_writer(alias, text);
}

void buyromance() {
  boughtromance = 0;
  char to[13];
  if (!choose_recipient(to, sizeof to)) return;
  openstore();
  supplies(goods::DEPT_ROMANCE);
  if (boughtromance != 1) {
    closestore();
    return;
  }
  deliver(to);
  closestore();
  anykey();
  bottommenu();
}
