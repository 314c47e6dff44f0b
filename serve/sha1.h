// SHA-1 and base64, just for the WebSocket handshake (RFC 6455 names them);
// nothing secret depends on them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace serve {

std::array<unsigned char, 20> sha1(std::string_view data);
std::string base64(std::string_view bytes);

}  // namespace serve
