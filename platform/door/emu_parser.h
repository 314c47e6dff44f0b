// Reads ANSI and AVATAR/0 control codes into the shadow screen, so that text
// sent in the caller's emulation (od_disp_emu, a file sent unchanged) shows
// on the local console as the caller sees it. Its state carries over from
// one call to the next, so a sequence may be split between reads.
#pragma once

#include <string>
#include <string_view>

#include "platform/door/shadow.h"

namespace od {

class EmuParser {
 public:
  // AVATAR's codes act only for an AVATAR terminal; ANSI's act for both.
  explicit EmuParser(bool avatar = false) : avatar_(avatar) {}
  void set_avatar(bool avatar) { avatar_ = avatar; }
  void feed(std::string_view bytes, Shadow& shadow);

 private:
  void csi(char final, Shadow& shadow);
  void sgr(Shadow& shadow);
  void avatar(Shadow& shadow);
  enum State { kText, kEsc, kCsi, kAvatar, kRepeat } state_ = kText;
  std::string params_;
  std::string avt_;  // an AVATAR command being read, after ^V or ^Y
  int saved_row_ = 1, saved_col_ = 1;
  bool avatar_ = false;
};

}  // namespace od
