// The test build's report of the door kit's waits for input, for a test
// harness that waits on the program rather than on silence. Read from the
// environment:
//   XYBOR_KEYWAIT_FD   a descriptor (a pipe) that gets one line each time
//                      the door kit begins to wait with its output sent:
//                      "key" or "pause", then for the caller's line, the
//                      console and standard error " ID=SENT/RECEIVED" (bytes
//                      so far), ID "tty:MAJOR:MINOR" for a terminal,
//                      "ino:DEVICE:INODE" for anything else, "-" for a line
//                      not in use; taken out of the environment, so that the
//                      program's own children do not report on it
#pragma once

// Reports on the descriptor XYBOR_KEYWAIT_FD names, when it names an open one.
void report_waits_from_environment();
