// What comm's tables share: the tag a table must have (the program ends
// through the table store's error exit, naming the file, when it lacks
// it) and the 12-character recipient keys of messages and the phone.
#pragma once

#include "platform/table/d4.h"

TAG4* comm_tag(DATA4* data, const char* name);
// The caller's alias as stored (first 12 characters), blank-padded to 12.
void own_key(char key[13]);
// `text` blank-padded (or cut) to 12 characters.
void pad_key(char key[13], const char* text);
// 1 when the 12 characters of `field` equal `key`.
int field_is(FIELD4* field, const char* key);
