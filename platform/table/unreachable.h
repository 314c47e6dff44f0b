// A table file whose file system no longer answers: the file server of a
// network file system is gone (ENOTCONN, ESTALE, EIO, ETIMEDOUT, a host or
// network down). No later read or write can be trusted, so the program is
// told once, through the hook e4set_unreachable_hook installs, and that
// hook may end it; every system error of a table file passes here.
#pragma once

#include <string>

namespace xtable {

// True for the errors that say the file system itself is gone.
bool unreachable_errno(int err);

// Throws Fault(code, "what: reason"); before that, for an error that says
// the file system is gone, runs the unreachable hook (once a process).
[[noreturn]] void fail_system(int code, const std::string& what, int err);

}  // namespace xtable
