// The one page the web port serves: an 80 x 25 xterm.js terminal in the
// PC's sixteen colours, joined to the server by a WebSocket on /ws.
#pragma once

#include <string>

namespace serve {

const std::string& web_page();

}  // namespace serve
