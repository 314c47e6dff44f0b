// The web side: one HTTP/1.1 request a connection (the page, its scripts,
// or the upgrade to a WebSocket, RFC 6455). A request head is at most 8 KiB;
// a frame or a message larger than 64 KiB, an unmasked client frame or a
// bad opcode close the WebSocket.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace serve {

struct HttpRequest {
  std::string method, target, version;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string header(const std::string& name) const;
};

enum class Parse { more, done, bad };

inline constexpr size_t kHeadLimit = 8192;
inline constexpr size_t kMessageLimit = 64 * 1024;

// Takes one request head from the front of buf.
Parse parse_request(std::string& buf, HttpRequest& request);
// A whole response with Connection: close.
std::string http_response(int status, const std::string& type, const std::string& body);
// The Sec-WebSocket-Accept value for a client's key.
std::string websocket_accept(const std::string& key);
// The 101 answer, or "" when the request is no valid WebSocket upgrade.
std::string websocket_upgrade(const HttpRequest& request);

class WebSocketDecoder {
 public:
  // Payload of data messages to data, control answers (pong, close) to
  // reply. False once the line should close (why says so; reply may still
  // hold the close frame to send first).
  bool feed(std::string_view in, std::string& data, std::string& reply, std::string& why);
  // One unfragmented server frame (binary by default).
  static void frame(std::string_view payload, std::string& out, int opcode = 2);
  static std::string close_frame(int code);

 private:
  std::string buf_;
  size_t message_ = 0;  // bytes of the data message being assembled
  bool in_message_ = false;
};

}  // namespace serve
