// The PROXY header of a TCP proxy in front of the server: versions 1 and 2,
// headers that name no caller, and what is no header at all.
#include <gtest/gtest.h>

#include <string>

#include "serve/proxy_header.h"

namespace {

using serve::ProxyParse;

std::string v2(unsigned char ver_cmd, unsigned char family, const std::string& body) {
  // The length is given because the signature contains a NUL.
  std::string h("\r\n\r\n\0\r\nQUIT\n", 12);
  h += char(ver_cmd);
  h += char(family);
  // The body's length goes high byte first: 12 bytes give 0 and 12. With the signature and two
  // more bytes the header is 16 bytes long.
  h += char(body.size() >> 8);
  h += char(body.size() & 0xFF);
  return h + body;
}

const std::string kIpv4Body = std::string("\xC0\x00\x02\x07\x0A\xE7\x00\x0B\x0F\xA0\x09\x13", 12);

TEST(ProxyHeader, ReadsBothVersionsAndRefusesWhatIsNoHeader) {
  struct Case {
    const char* what;
    std::string data;
    ProxyParse want;
    std::string address;
    // Where the header ends and the caller's own bytes begin. The first case consumes 44 bytes
    // including CR LF and leaves "NAME"; the TCP4 case of version 2 consumes 16 + 12 = 28.
    size_t consumed;
  } cases[] = {
      {"v1 TCP4", "PROXY TCP4 192.0.2.7 10.231.0.11 4000 2323\r\nNAME", ProxyParse::ok, "192.0.2.7", 44},
      {"v1 TCP6", "PROXY TCP6 2001:db8::1 2001:db8::2 4000 23\r\n", ProxyParse::ok, "2001:db8::1", 44},
      {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", ProxyParse::ok, "", 15},
      {"v1 cut short", "PROXY TCP4 192.0.2.7 10.2", ProxyParse::need_more, "", 0},
      {"v1 bad address", "PROXY TCP4 192.0.2.700 10.231.0.11 4000 2323\r\n", ProxyParse::bad, "", 0},
      {"v1 bad port", "PROXY TCP4 192.0.2.7 10.231.0.11 99999 2323\r\n", ProxyParse::bad, "", 0},
      {"v1 a word too many", "PROXY TCP4 192.0.2.7 10.231.0.11 4000 2323 x\r\n", ProxyParse::bad, "", 0},
      {"v1 too long", "PROXY TCP4 " + std::string(120, '1'), ProxyParse::bad, "", 0},
      {"v2 TCP4", v2(0x21, 0x11, kIpv4Body) + "NAME", ProxyParse::ok, "192.0.2.7", 28},
      {"v2 LOCAL", v2(0x20, 0x00, ""), ProxyParse::ok, "", 16},
      {"v2 cut short", v2(0x21, 0x11, kIpv4Body).substr(0, 20), ProxyParse::need_more, "", 0},
      {"v2 wrong version", v2(0x11, 0x11, kIpv4Body), ProxyParse::bad, "", 0},
      {"v2 body too short", v2(0x21, 0x11, kIpv4Body.substr(0, 6)), ProxyParse::bad, "", 0},
      {"telnet", "\xff\xfd\x18", ProxyParse::bad, "", 0},
      {"a name", "Anna\r\n", ProxyParse::bad, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t consumed = 0;
    std::string address;
    // A header cut short is need_more, but 131 bytes of version 1 without a line end are bad, so
    // the wait for an end has a limit.
    EXPECT_EQ(serve::parse_proxy_header(c.data, consumed, address), c.want);
    // The address and the count are compared for ok alone; the other results promise nothing about
    // them.
    if (c.want == ProxyParse::ok) {
      EXPECT_EQ(address, c.address);
      EXPECT_EQ(consumed, c.consumed);
    }
  }
}

TEST(ProxyHeader, TheSignaturesAreKnownFromTheFirstBytes) {
  EXPECT_TRUE(serve::begins_with_proxy_header("PROXY TCP4 1.2.3.4"));
  EXPECT_TRUE(serve::begins_with_proxy_header(v2(0x21, 0x11, kIpv4Body)));
  EXPECT_FALSE(serve::begins_with_proxy_header("PROXIMA"));
  // A mere beginning of the signature gives false, so false on a few bytes does not yet rule out a
  // header.
  EXPECT_FALSE(serve::begins_with_proxy_header("PROX"));
}

}  // namespace
