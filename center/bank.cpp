// The bank: room B of the center, its account lines and its two keys.
#include "center/bank.h"

#include <cstdint>

#include "center/center.h"
#include "core/player.h"
#include "core/talk.h"
#include "platform/door/od.h"
#include "scores/status.h"
#include "share/screen.h"

namespace {

constexpr int kCol = 32;
constexpr long kLargest = INT32_MAX;
// Texts of the bank's prompts and of the refusals beside text 164.
constexpr int kDepositPrompt = 147, kWithdrawPrompt = 148;
constexpr int kNoAmount = 99, kOverLimit = 100;

void line_at(int row) {
  od_set_cursor(row, kCol);
  clearline();
  od_set_cursor(row, kCol);
}

// The amount typed at (14, 32) below the prompt: at most 9 digits.
long ask_amount(int prompt) {
  od_set_cursor(9, kCol);
  talk2(prompt, 11, kCol);
  od_set_cursor(14, kCol);
  char typed[10] = "";
  od_input_str(typed, 9, '0', '9');
  return c4atol(typed, 9);
}

// Moves gleckles between the two fields by the rule, then shows the
// outcome: the account lines, or a refusal that changes nothing.
void transfer(FIELD4* source, FIELD4* target, int prompt) {
  const long asked = ask_amount(prompt);
  const bank_move move = bank_rule(f4long(source), f4long(target), asked);
  switch (move.answer) {
    case BANK_SHORT: tryagain(); return;
    case BANK_NO_AMOUNT: bank_notice(kNoAmount); break;
    case BANK_LIMIT: bank_notice(kOverLimit); break;
    case BANK_MOVED:
      f4assign_long(source, f4long(source) - move.amount);
      f4assign_long(target, f4long(target) + move.amount);
      break;
  }
  center_account();
}

}  // namespace

void bank_menu() {
  talk2(150, 2, kCol);
  center_account();
}

bank_move bank_rule(long source, long target, long asked) {
  if (asked <= 0) return {BANK_NO_AMOUNT, 0};
  if (source < asked) return {BANK_SHORT, 0};
  const long amount = asked == 1 ? source : asked;
  if (target > kLargest - amount) return {BANK_LIMIT, 0};
  return {BANK_MOVED, amount};
}

void center_account() {
  colormitem(14);
  for (int row = 7; row <= 14; ++row) line_at(row);
  od_set_cursor(7, kCol);
  od_disp_str("Gleckles in account:");
  od_set_cursor(8, kCol);
  od_printf("    %10ld", f4long(p_shares));
  talk2(163, 9, kCol);
  od_set_cursor(10, kCol);
  od_printf("    %10ld", f4long(p_gleckles));
  stat_values();
}

void deposit() { transfer(p_gleckles, p_shares, kDepositPrompt); }
void withdraw() { transfer(p_shares, p_gleckles, kWithdrawPrompt); }
