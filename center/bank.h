// The bank of the center: gleckles carried (p_gleckles) are deposited into
// the agent's account (p_shares) and withdrawn again. Both are 32-bit
// amounts. A transfer changes both fields of the current record in one
// step, with nothing shown in between, so a hang-up saves both or neither;
// the record is written at the next flush point.
#pragma once

// The account lines of the bank's menu: the balance and the gleckles
// carried at rows 7 to 10 from column 32, then the status box's values.
void center_account();
// Room B of the center (center/rooms.cpp): its menu, and its keys A and B.
void bank_menu();
void deposit();
void withdraw();

enum bank_answer {
  BANK_MOVED,      // the amount moves from the source to the target
  BANK_NO_AMOUNT,  // nothing typed, or 0
  BANK_SHORT,      // more than the source holds
  BANK_LIMIT,      // the target would pass the largest 32-bit amount
};

struct bank_move {
  bank_answer answer;
  long amount;  // what moves (the whole source for an asked 1)
};

// The rule of one transfer of `asked` gleckles (as typed; 1 means the whole
// source) from a field holding `source` to one holding `target`.
bank_move bank_rule(long source, long target, long asked);
