/*
 * Parses HTTP request heads, builds responses and the upgrade answer, and decodes and encodes
 * WebSocket frames. Input may arrive in pieces: parse_request leaves buf alone while it answers
 * more, and WebSocketDecoder keeps an incomplete frame in buf_ between feeds. Header names are
 * stored in lower case, which the lookups in websocket_upgrade rely on. Bytes behind the request
 * head stay in buf for whoever reads next.
 */
#include "serve/websocket.h"

#include <strings.h>

#include <cctype>

#include "serve/sha1.h"

namespace serve {

namespace {

std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Compares whole list items without regard to case, so "keep-alive, Upgrade" contains "upgrade".
// An empty list is one empty item and matches no real token.
bool has_token(const std::string& list, const char* token) {
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string item = trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (strcasecmp(item.c_str(), token) == 0) return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

// A missing header and an empty one look the same to the caller.
std::string HttpRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

Parse parse_request(std::string& buf, HttpRequest& request) {
  size_t end = buf.find("\r\n\r\n");
  if (end == std::string::npos) return buf.size() > kHeadLimit ? Parse::bad : Parse::more;
  if (end > kHeadLimit) return Parse::bad;
  std::string head = buf.substr(0, end);
  // The head leaves buf before its lines are checked, so a malformed one is consumed as well.
  buf.erase(0, end + 4);
  size_t eol = head.find("\r\n");
  std::string first = head.substr(0, eol);
  // Splits at the first and the last space: "GET / HTTP/1.1" has them at 3 and 5, which leaves "/"
  // as the target. With a single space both searches meet and the line is refused.
  size_t s1 = first.find(' '), s2 = first.rfind(' ');
  if (s1 == std::string::npos || s2 == s1) return Parse::bad;
  request.method = first.substr(0, s1);
  request.target = first.substr(s1 + 1, s2 - s1 - 1);
  request.version = first.substr(s2 + 1);
  if (request.version.rfind("HTTP/1.", 0) != 0 || request.target.empty() || request.target[0] != '/')
    return Parse::bad;
  size_t pos = eol == std::string::npos ? head.size() : eol + 2;
  while (pos < head.size()) {
    size_t next = head.find("\r\n", pos);
    std::string line = head.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    pos = next == std::string::npos ? head.size() : next + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Parse::bad;
    std::string name = lower(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    // emplace keeps an existing entry, so a repeated header is joined to it with a comma, giving a
    // list has_token can search. Headers left in request from an earlier parse would be joined the
    // same way.
    auto [it, fresh] = request.headers.emplace(name, value);
    if (!fresh) it->second += ", " + value;
  }
  return Parse::done;
}

std::string http_response(int status, const std::string& type, const std::string& body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Cache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
  return out + body;
}

std::string websocket_accept(const std::string& key) {
  // The client appends the same fixed RFC 6455 string to its key and compares the result, so the
  // text must match exactly. The raw digest bytes are encoded, not their hex form.
  auto digest = sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  return base64(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string websocket_upgrade(const HttpRequest& r) {
  std::string key = r.header("sec-websocket-key");
  // A key is 16 bytes in base64, hence 24 characters; only the length is checked here.
  if (r.method != "GET" || !has_token(r.header("upgrade"), "websocket") ||
      !has_token(r.header("connection"), "upgrade") || r.header("sec-websocket-version") != "13" ||
      key.size() != 24)
    return {};
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Accept: " + websocket_accept(key) + "\r\n\r\n";
}

void WebSocketDecoder::frame(std::string_view payload, std::string& out, int opcode) {
  // 0x80 marks the frame as final. The mask bit in the length byte stays clear, since server
  // frames go out unmasked.
  out += static_cast<char>(0x80 | opcode);
  size_t n = payload.size();
  // The shortest length form is used: 125 bytes fit in the second byte, while 300 is written as
  // 126, 1, 44.
  if (n < 126) {
    out += static_cast<char>(n);
  } else if (n < 65536) {
    out += static_cast<char>(126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    out += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) out += static_cast<char>((static_cast<uint64_t>(n) >> (i * 8)) & 0xFF);
  }
  out.append(payload);
}

std::string WebSocketDecoder::close_frame(int code) {
  // The code goes out high byte first: 1002 becomes 0x03, 0xEA.
  std::string payload{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  std::string out;
  frame(payload, out, 8);
  return out;
}

bool WebSocketDecoder::feed(std::string_view in, std::string& data, std::string& reply, std::string& why) {
  buf_.append(in);
  for (;;) {
    // Every return of true leaves the unfinished frame whole in buf_, so the next feed reads it
    // again from its first byte.
    if (buf_.size() < 2) return true;
    auto b = [&](size_t i) { return static_cast<unsigned char>(buf_[i]); };
    bool fin = b(0) & 0x80;
    int opcode = b(0) & 0x0F;
    bool masked = b(1) & 0x80;
    uint64_t len = b(1) & 0x7F;
    size_t head = 2;
    if (b(0) & 0x70) {
      why = "WebSocket frame with reserved bits";
      reply += close_frame(1002);
      return false;
    }
    if (!masked) {
      why = "unmasked WebSocket frame";
      reply += close_frame(1002);
      return false;
    }
    if (len == 126) {
      if (buf_.size() < 4) return true;
      len = b(2) << 8 | b(3);
      head = 4;
    } else if (len == 127) {
      if (buf_.size() < 10) return true;
      len = 0;
      for (int i = 2; i < 10; ++i) len = len << 8 | b(i);
      head = 10;
    }
    bool control = opcode >= 8;
    // Judged from the header alone, before the payload is awaited. This bounds what buf_ must
    // gather for a frame and keeps the sum head + 4 + len from overflowing.
    if (len > kMessageLimit || (control && len > 125)) {
      why = "WebSocket frame of " + std::to_string(len) + " bytes";
      reply += close_frame(1009);
      return false;
    }
    if (buf_.size() < head + 4 + len) return true;
    unsigned char mask[4] = {b(head), b(head + 1), b(head + 2), b(head + 3)};
    std::string payload = buf_.substr(head + 4, len);
    buf_.erase(0, head + 4 + len);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    switch (opcode) {
      case 0:  // continuation
      case 1:  // text
      case 2:  // binary
        // A continuation needs an open message, and a text or binary frame needs that none is
        // open; either mismatch ends the connection.
        if ((opcode == 0) != in_message_) {
          why = "WebSocket fragments out of order";
          reply += close_frame(1002);
          return false;
        }
        // A new message restarts the count and a continuation adds to it. Two fragments of 40000
        // bytes each pass the frame limit, but their sum of 80000 is refused.
        message_ = (opcode == 0 ? message_ : 0) + payload.size();
        if (message_ > kMessageLimit) {
          why = "WebSocket message over 64 KiB";
          reply += close_frame(1009);
          return false;
        }
        in_message_ = !fin;
        // Fragments are handed on at once, without waiting for the final one; text and binary are
        // not told apart.
        data += payload;
        break;
      case 8:
        why = "the browser closed the WebSocket";
        reply += close_frame(1000);
        return false;
      case 9:
        // A pong carries the ping's payload back. Control frames leave in_message_ and message_
        // alone, so they may come between fragments.
        frame(payload, reply, 10);
        break;
      case 10:
        break;
      default:
        why = "WebSocket opcode " + std::to_string(opcode);
        reply += close_frame(1002);
        return false;
    }
  }
}

}  // namespace serve
