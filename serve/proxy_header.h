// The PROXY protocol header (versions 1 and 2) a TCP proxy such as HAProxy
// puts before a caller's bytes, naming the caller's own address. Read only
// from the proxies ServeProxyAddresses names; from anybody else a line that
// begins with one is refused.
#pragma once

#include <string>
#include <string_view>

namespace serve {

enum class ProxyParse { need_more, ok, bad };

// Reads a header at the start of data. ok: `consumed` bytes are the header
// and `address` the caller's (empty for a LOCAL or UNKNOWN header, which
// names no caller: the proxy's own connection); need_more: no verdict yet.
ProxyParse parse_proxy_header(std::string_view data, size_t& consumed, std::string& address);

// True when data could be the start of a header (v1's "PROXY " or v2's
// signature), so far as it goes.
bool looks_like_proxy_header(std::string_view data);

// True when data begins with a whole v1 signature ("PROXY ") or v2's.
bool begins_with_proxy_header(std::string_view data);

// Reads the header from a connected socket, waiting at most timeout_ms for
// it; true with the caller's address (the proxy's own when it names none).
bool read_proxy_header(int fd, int timeout_ms, std::string& address, std::string& why);

}  // namespace serve
