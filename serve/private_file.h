// Files only the server's user may read (the accounts, the SSH host key):
// one found readable or writable by others is logged and made 0600.
#pragma once

#include <string>

namespace serve {

// Nothing happens when the file is missing or already private.
void keep_private(const std::string& path);

}  // namespace serve
