// One line to a terminal: the caller's (standard I/O, a telnet socket
// handed over by the BBS, or a serial device) or the sysop's console. A
// terminal line is put in raw mode while the door runs and given back its
// settings at the end. A line that fails (end of input, an I/O error, a
// hang-up) is marked gone; the kernel turns that into the end of the door.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "platform/door/telnet_codec.h"

namespace od {

enum class LineKind { none, stdio, socket, serial, console };

class Line {
 public:
  LineKind kind() const { return kind_; }
  bool open() const { return kind_ != LineKind::none; }
  bool gone() const { return gone_; }
  int in_fd() const { return in_; }
  int out_fd() const { return out_; }

  void attach_stdio();
  void attach_socket(int fd);
  void attach_console(int in, int out);
  bool open_serial(const std::string& device, long baud, std::string& error);

  void raw();      // terminal lines only
  void restore();  // undoes raw()
  void close();
  void hang_up();  // drops the connection: DTR off on serial, shutdown on a socket

  bool write(std::string_view bytes);  // false once the line is gone
  // Reads what is waiting (poll first); returns false when the line is gone.
  bool read(std::string& data);
  bool carrier();  // serial: DCD; others: not gone
  int rows() const;  // terminal height, 0 when unknown
  // The caller's window: a socket's last window-size report, a terminal's
  // own size; false while unknown.
  bool size(int& cols, int& rows) const;
  // Socket lines: how many window-size reports have come.
  unsigned long size_reports() const { return telnet_.size_reports(); }
  // Bytes written to the line (after the socket's telnet escapes) and read
  // from it (before the telnet commands are taken out), since it was attached.
  unsigned long long sent() const { return sent_; }
  unsigned long long received() const { return received_; }

 private:
  LineKind kind_ = LineKind::none;
  int in_ = -1, out_ = -1;
  bool gone_ = false;
  bool raw_ = false;
  bool own_fds_ = false;
  termios saved_in_{}, saved_out_{};
  bool saved_in_ok_ = false, saved_out_ok_ = false;
  TelnetFilter telnet_;
  unsigned long long sent_ = 0, received_ = 0;
};

}  // namespace od
