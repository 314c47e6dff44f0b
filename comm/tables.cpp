/*
 * Brings aliases and table fields to one fixed width, 12 characters filled up with blanks, so that
 * recipients compare as whole strings, and looks up the tags the tables need.
 */
#include "comm/tables.h"

#include <cstring>

#include "core/code.h"
#include "core/player.h"

TAG4* comm_tag(DATA4* data, const char* name) {
  TAG4* tag = d4tag(data, name);
  // An error already pending keeps its own code; e4tag is set only when there is none.
  if (tag == nullptr && code.error_code >= 0) e4set(&code, e4tag);
  e4exit_test(&code);
  return tag;
}

void pad_key(char key[13], const char* text) {
  size_t n = std::strlen(text);
  if (n > 12) n = 12;
  std::memcpy(key, text, n);
  std::memset(key + n, ' ', 12 - n);
  key[12] = '\0';
}

void own_key(char key[13]) {
  char alias[13];
  f4ncpy(p_alias, alias, sizeof alias);
  pad_key(key, alias);
}

int field_is(FIELD4* field, const char* key) {
  char value[13];
  f4ncpy(field, value, sizeof value);
  char padded[13];
  pad_key(padded, value);
  return std::strcmp(padded, key) == 0 ? 1 : 0;
}
