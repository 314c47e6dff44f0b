/*
 * Recognises and decodes a PROXY header at the front of a byte buffer, and takes exactly that
 * header off a socket. parse_proxy_header() picks the version by the opening bytes and leaves the
 * rest to parse_v1() or parse_v2(), which report need_more while a header that may still be good
 * is incomplete. read_proxy_header() peeks and parses in a loop until a verdict or the time limit,
 * and consumes bytes only for a complete header, so what the caller sent after it stays in the
 * socket.
 */
#include "serve/proxy_header.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace serve {

namespace {

constexpr char kV2Signature[] = "\r\n\r\n\0\r\nQUIT\n";
// Given apart, since the signature's fifth byte is NUL and strlen would stop at 4.
constexpr size_t kV2SignatureLen = 12;
constexpr size_t kV1Max = 107;  // the longest v1 header, its CR LF included
// Also the size of the peek buffer, so a header that passes parse_v2() fits in one peek.
constexpr size_t kV2Max = 16 + 216;

bool ip_text(int family, const void* bytes, std::string& out) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(family, bytes, buf, sizeof buf)) return false;
  out = buf;
  return true;
}

bool valid_ip(const std::string& text, int family) {
  unsigned char b[16];
  return inet_pton(family, text.c_str(), b) == 1;
}

bool valid_port(const std::string& text) {
  // Five digits at most, so stol cannot overflow; 65535 passes, 65536 and 080 do not.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  if (text.size() > 1 && text[0] == '0') return false;
  return std::stol(text) <= 65535;
}

ProxyParse parse_v1(std::string_view data, size_t& consumed, std::string& address) {
  size_t end = data.find("\r\n");
  if (end == std::string_view::npos) return data.size() >= kV1Max ? ProxyParse::bad : ProxyParse::need_more;
  if (end + 2 > kV1Max) return ProxyParse::bad;
  std::string line(data.substr(6, end - 6));
  std::string parts[5];
  size_t n = 0, at = 0;
  // With <= a blank at the end of the line still counts as one more, empty word, just as two
  // blanks in a row do.
  while (at <= line.size() && n < 6) {
    size_t sp = line.find(' ', at);
    std::string word = line.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
    if (n == 5) return ProxyParse::bad;  // a sixth word
    parts[n++] = word;
    if (sp == std::string::npos) break;
    at = sp + 1;
  }
  consumed = end + 2;
  if (parts[0] == "UNKNOWN") {
    address.clear();
    return ProxyParse::ok;
  }
  int family = parts[0] == "TCP4" ? AF_INET : parts[0] == "TCP6" ? AF_INET6 : 0;
  if (!family || n != 5 || !valid_ip(parts[1], family) || !valid_ip(parts[2], family) || !valid_port(parts[3]) ||
      !valid_port(parts[4]))
    return ProxyParse::bad;
  address = parts[1];
  return ProxyParse::ok;
}

ProxyParse parse_v2(std::string_view data, size_t& consumed, std::string& address) {
  if (data.size() < 16) return ProxyParse::need_more;
  unsigned char ver_cmd = static_cast<unsigned char>(data[12]);
  unsigned char family = static_cast<unsigned char>(data[13]);
  // High byte first: 0x00 0x0C is 12, a header of 28 bytes in all. The casts keep bytes from 0x80
  // up from turning negative.
  size_t len = (size_t(static_cast<unsigned char>(data[14])) << 8) | static_cast<unsigned char>(data[15]);
  if ((ver_cmd >> 4) != 2 || (ver_cmd & 0x0F) > 1 || 16 + len > kV2Max) return ProxyParse::bad;
  if (data.size() < 16 + len) return ProxyParse::need_more;
  consumed = 16 + len;
  const char* body = data.data() + 16;
  if ((ver_cmd & 0x0F) == 0) {  // LOCAL: the proxy's own connection
    address.clear();
    return ProxyParse::ok;
  }
  switch (family) {
    case 0x11:  // TCP over IPv4
    case 0x12:  // UDP over IPv4
      // Two 4-byte addresses and two 2-byte ports make 12, the caller's address first; anything
      // after them is covered by consumed and not read.
      if (len < 12 || !ip_text(AF_INET, body, address)) return ProxyParse::bad;
      return ProxyParse::ok;
    case 0x21:
    case 0x22:
      if (len < 36 || !ip_text(AF_INET6, body, address)) return ProxyParse::bad;
      return ProxyParse::ok;
    case 0x00:  // UNSPEC: no caller named
      address.clear();
      return ProxyParse::ok;
    default:
      return ProxyParse::bad;
  }
}

}  // namespace

bool looks_like_proxy_header(std::string_view data) {
  std::string_view v1 = "PROXY ";
  std::string_view v2(kV2Signature, kV2SignatureLen);
  // Compared only as far as data goes: PRO and a lone CR both pass, so true on a few bytes is not
  // final.
  size_t n1 = std::min(data.size(), v1.size()), n2 = std::min(data.size(), v2.size());
  return !data.empty() && (data.substr(0, n1) == v1.substr(0, n1) || data.substr(0, n2) == v2.substr(0, n2));
}

bool begins_with_proxy_header(std::string_view data) {
  return data.substr(0, 6) == "PROXY " || data.substr(0, kV2SignatureLen) == std::string_view(kV2Signature, kV2SignatureLen);
}

ProxyParse parse_proxy_header(std::string_view data, size_t& consumed, std::string& address) {
  consumed = 0;
  if (!looks_like_proxy_header(data)) return ProxyParse::bad;
  // Six bytes settle v1; past the next line only v2 is left, as the test above let nothing else
  // through.
  if (data.size() < 6) return ProxyParse::need_more;
  if (data.substr(0, 6) == "PROXY ") return parse_v1(data, consumed, address);
  if (data.size() < kV2SignatureLen) return ProxyParse::need_more;
  return parse_v2(data, consumed, address);
}

bool read_proxy_header(int fd, int timeout_ms, std::string& address, std::string& why) {
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buf[kV2Max];
  for (;;) {
    // Peeked, so that nothing past the header is taken from the caller.
    ssize_t n = recv(fd, buf, sizeof buf, MSG_PEEK);
    if (n == 0) {
      why = "the connection closed before its PROXY header";
      return false;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      why = std::string("cannot read its PROXY header: ") + std::strerror(errno);
      return false;
    }
    if (n > 0) {
      size_t consumed = 0;
      std::string named;
      ProxyParse p = parse_proxy_header(std::string_view(buf, size_t(n)), consumed, named);
      if (p == ProxyParse::bad) {
        why = "it did not begin with a PROXY header";
        return false;
      }
      if (p == ProxyParse::ok) {
        ssize_t got = recv(fd, buf, consumed, 0);
        if (got != ssize_t(consumed)) {
          why = "its PROXY header could not be read";
          return false;
        }
        // Left as it was when the header names nobody, so the value passed in must already be the
        // proxy's own address.
        if (!named.empty()) address = named;
        return true;
      }
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      why = "no PROXY header came within " + std::to_string(timeout_ms) + " ms";
      return false;
    }
    // With unread bytes waiting, poll on fd would return at once and the loop would spin, so this
    // branch just sleeps.
    if (n > 0) {
      // part of the header is there: the rest follows at once
      poll(nullptr, 0, 5);
    } else {
      pollfd pfd{fd, POLLIN, 0};
      poll(&pfd, 1, int(left > 50 ? 50 : left));
    }
  }
}

}  // namespace serve
