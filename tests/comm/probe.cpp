// A test program that runs the table work of the phone, the messages and
// the board as one node of a game directory would, many times over and
// without a screen, so that several of them can write at the same moment:
//
//   comm_probe NAME save-loop      messages from NAME's agent to All, one
//                                  after another, until it is killed
//   comm_probe NAME phone N TAG    N conversations to everybody, line k of
//                                  conversation i reading "TAG i k"
//   comm_probe NAME board N TAG    N lines "TAG i" added to the board
//   comm_probe NAME count N        N looks at the phone's record count under
//                                  its append lock; prints "partial K", the
//                                  looks that counted part of a conversation
//
// It runs in the game directory; exit 0 when done, 3 without NAME's agent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/comm.h"
#include "core/code.h"
#include "core/player.h"
#include "platform/door/od.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::strncpy(od_control.user_name, argv[1], sizeof od_control.user_name - 1);
  d4init(&code);
  code.lock_attempts = WAIT4EVER;
  phonecall(PHONE_OPEN);
  openplayer();
  if (seekplayer() != 0) return 3;
  std::string op = argv[2];
  int n = argc > 3 ? std::atoi(argv[3]) : 0;
  std::string tag = argc > 4 ? argv[4] : "";
  if (op == "save-loop") {
    // Texts of every length up to the longest, so memos of one to four
    // blocks are written.
    for (long i = 0;; ++i) {
      std::string text = "message " + std::to_string(i) + " ";
      text += std::string(static_cast<size_t>(i * 37 % 220), 'x');
      message_save(1, "All", text.c_str(), MESSAGE_WRITTEN);
    }
  }
  if (op == "phone") {
    for (int i = 0; i < n; ++i) {
      char lines[kPhoneLines][kPhoneLine + 1];
      for (int k = 0; k < kPhoneLines; ++k)
        std::snprintf(lines[k], sizeof lines[k], "%s %d %d", tag.c_str(), i, k + 1);
      char from[13];
      f4ncpy(p_alias, from, sizeof from);
      phone_send(from, "ALL", lines);
    }
  }
  if (op == "board") {
    openchat();
    for (int i = 0; i < n; ++i) board_add(tag.c_str(), (tag + " " + std::to_string(i)).c_str());
    closechat();
  }
  if (op == "count") {
    int partial = 0;
    for (int i = 0; i < n; ++i) {
      d4lock_append(phonetable);
      if (d4reccount(phonetable) % kPhoneLines != 0) ++partial;
      d4unlock(phonetable);
    }
    std::printf("partial %d\n", partial);
  }
  d4close_all(&code);
  return 0;
}
