/*
 * Carries bytes between the kit and one terminal over standard input and output, a console, a
 * serial port or a socket, with kind_ selecting what differs. A line is attached or opened first;
 * raw() then saves the terminal settings that restore() and close() put back. A failed read or
 * write, or end of file, sets gone_, after which read(), write() and carrier() report failure at
 * once. Only sockets pass through the telnet layer.
 */
#include "platform/door/line.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace od {

void Line::attach_stdio() {
  kind_ = LineKind::stdio;
  in_ = 0;
  out_ = 1;
}

void Line::attach_socket(int fd) {
  kind_ = LineKind::socket;
  in_ = out_ = fd;
}

void Line::attach_console(int in, int out) {
  kind_ = LineKind::console;
  in_ = in;
  out_ = out;
}

namespace {

speed_t speed_of(long baud) {
  switch (baud) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

}  // namespace

bool Line::open_serial(const std::string& device, long baud, std::string& error) {
  // Opened without waiting for carrier (a modem port blocks in open() until
  // DCD otherwise); reads and writes block again once the port is set up.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "the serial port " + device + " (SerialPort) cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  if (!isatty(fd)) {
    ::close(fd);
    error = "the serial port " + device + " (SerialPort) is not a terminal device";
    return false;
  }
  kind_ = LineKind::serial;
  in_ = out_ = fd;
  // Makes close() close the descriptor; the attach functions do not set this.
  own_fds_ = true;
  // Run before the speed and flow control change, so the saved settings are those the port was
  // found with. The settings are then read afresh, which keeps raw mode in the ones written back.
  raw();
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    if (baud > 0) {
      speed_t s = speed_of(baud);
      // B0 stands for a rate missing from the table, such as 14400. Setting it would drop DTR, so
      // the port keeps the speed it has.
      if (s != B0) {
        cfsetispeed(&t, s);
        cfsetospeed(&t, s);
      }
    }
    // Hardware flow control, and DCD watched as the carrier. HUPCL stays as
    // the port had it: the BBS keeps the caller after an orderly end, and a
    // hang-up is asked for explicitly (DTR dropped in hang_up()).
    t.c_cflag |= CRTSCTS | CREAD;
    t.c_cflag &= ~CLOCAL;
    tcsetattr(fd, TCSANOW, &t);
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

void Line::raw() {
  // A second call must do nothing, or the raw settings would be saved over the original ones.
  if (raw_ || kind_ == LineKind::socket || kind_ == LineKind::none) return;
  // Both settings are taken before either is changed: standard input and
  // output are mostly one terminal, whose own settings are the ones to keep.
  saved_in_ok_ = isatty(in_) && tcgetattr(in_, &saved_in_) == 0;
  saved_out_ok_ = out_ != in_ && isatty(out_) && tcgetattr(out_, &saved_out_) == 0;
  termios t{};
  if (saved_in_ok_) {
    t = saved_in_;
    cfmakeraw(&t);
    // A read waits for at least one byte. With VMIN 0 it could return 0 on an idle line, which
    // read() takes as the end of the line.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &t);
  }
  if (saved_out_ok_) {
    t = saved_out_;
    cfmakeraw(&t);
    tcsetattr(out_, TCSANOW, &t);
  }
  raw_ = true;
}

void Line::restore() {
  if (!raw_) return;
  // TCSADRAIN lets output already written leave before the settings change.
  if (saved_out_ok_) tcsetattr(out_, TCSADRAIN, &saved_out_);
  if (saved_in_ok_) tcsetattr(in_, TCSADRAIN, &saved_in_);
  raw_ = false;
}

void Line::close() {
  // Needs the descriptors still open, so it comes before they are closed.
  restore();
  if (own_fds_) {
    ::close(in_);
    if (out_ != in_) ::close(out_);
  }
  kind_ = LineKind::none;
  in_ = out_ = -1;
}

void Line::hang_up() {
  if (kind_ == LineKind::socket) {
    // Ends the connection itself, even if another process still holds the socket.
    shutdown(in_, SHUT_RDWR);
  } else if (kind_ == LineKind::serial) {
    termios t{};
    if (tcgetattr(out_, &t) == 0) {
      termios dropped = t;
      cfsetospeed(&dropped, B0);  // B0 drops DTR
      tcsetattr(out_, TCSANOW, &dropped);
      // DTR stays low for half a second so that the modem notices; then the settings read above,
      // speed included, are put back.
      usleep(500000);
      tcsetattr(out_, TCSANOW, &t);
    }
  }
}

bool Line::write(std::string_view bytes) {
  if (gone_ || kind_ == LineKind::none) return false;
  // Declared outside the branch because bytes points into it until the loop ends.
  std::string wire;
  if (kind_ == LineKind::socket) {
    telnet::escape(bytes, wire);
    bytes = wire;
  }
  // One write may take only part of the data, so the loop goes on until all is accepted or the
  // line fails. sent_ counts bytes on the wire, telnet escapes included.
  while (!bytes.empty()) {
    ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        usleep(1000);
        continue;
      }
      gone_ = true;
      return false;
    }
    sent_ += static_cast<unsigned long long>(n);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool Line::read(std::string& data) {
  if (gone_ || kind_ == LineKind::none) return false;
  char buf[512];
  ssize_t n = ::read(in_, buf, sizeof buf);
  if (n < 0) {
    // True means the line is still up, not that data has grown: an interrupted read adds nothing.
    if (errno == EINTR || errno == EAGAIN) return true;
    gone_ = true;
    return false;
  }
  if (n == 0) {
    gone_ = true;
    return false;
  }
  received_ += static_cast<unsigned long long>(n);
  if (kind_ == LineKind::socket)
    telnet_.feed(std::string_view(buf, static_cast<size_t>(n)), data);
  else
    data.append(buf, static_cast<size_t>(n));
  return true;
}

bool Line::carrier() {
  if (gone_) return false;
  if (kind_ == LineKind::serial) {
    int status = 0;
    // Only a carrier signal read as absent counts as lost; if the port cannot report its signals,
    // the line is taken as up.
    if (ioctl(in_, TIOCMGET, &status) == 0 && !(status & TIOCM_CAR)) return false;
  }
  return true;
}

int Line::rows() const {
  winsize ws{};
  if (out_ >= 0 && ioctl(out_, TIOCGWINSZ, &ws) == 0) return ws.ws_row;
  // 0 means the height is unknown, which kernel_pass() treats as a console without room for the
  // status line.
  return 0;
}

bool Line::size(int& cols, int& rows) const {
  // The size is what the telnet layer holds, and false is returned while either number is not
  // positive. cols and rows are overwritten even then, so use them only after true.
  if (kind_ == LineKind::socket) {
    cols = telnet_.width();
    rows = telnet_.height();
    return cols > 0 && rows > 0;
  }
  winsize ws{};
  if (kind_ == LineKind::none || out_ < 0 || !isatty(out_) || ioctl(out_, TIOCGWINSZ, &ws) != 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return cols > 0 && rows > 0;
}

}  // namespace od
