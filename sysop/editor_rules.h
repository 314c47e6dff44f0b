// The editor's checks of what the sysop types, apart from the tables so that
// each can be checked on its own: whole numbers, the bounds of each value
// the editor changes, and the form of an alias.
#pragma once

// The form of an alias: alias_well_formed, which the editor checks as the
// login does.
#include "share/alias.h"

// A whole number as typed: blanks around it, an optional minus sign, one to
// ten digits, nothing else, within the 32-bit range. False (and *value
// untouched) for anything else: letters, an empty line, a sign alone.
bool parse_whole(const char* text, long* value);

// The bounds of one value. Life lies between 1 and the maximum life, so those
// two take their other bound from the record as it stands.
enum bound_kind { BOUND_FIXED, BOUND_UP_TO_MAXLIFE, BOUND_FROM_LIFE };

struct value_range {
  long low, high;
};

value_range range_of(bound_kind kind, long low, long high, long life, long maxlife);
