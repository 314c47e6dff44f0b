// The server's lines in the door log (the kit's writer, DOOR.LOG or the
// configured LogFileName), also on the server's standard error, where a
// service manager's journal keeps them.
// Connections, logins and node use are logged; a password never is.
// Callable from any thread.
#pragma once

#include <string>

namespace serve {

// node 0: a line about no node in particular.
void log_line(int node, const std::string& text);

}  // namespace serve
