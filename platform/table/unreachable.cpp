/*
 * Turns an errno into a table error, first telling the program's hook, once per process, if the
 * errno means the storage stopped answering.
 */
#include "platform/table/unreachable.h"

#include <cerrno>
#include <cstring>

#include "platform/table/d4.h"
#include "platform/table/status.h"

namespace {

// The one unreachable hook of the process (the program installs it).
void (*g_unreachable_hook)(const char* message) = nullptr;
bool g_told = false;

}  // namespace

namespace xtable {

bool unreachable_errno(int err) {
  switch (err) {
    case ENOTCONN:
    case ESTALE:
    case EIO:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
      return true;
    default:
      return false;
  }
}

void fail_system(int code, const std::string& what, int err) {
  std::string message = what + ": " + std::strerror(err);
  if (unreachable_errno(err) && !g_told) {
    // Set before the call, so a hook that itself ends up here is not called again.
    g_told = true;
    if (g_unreachable_hook)
      g_unreachable_hook((message + " (the file system holding the tables does not answer)").c_str());
  }
  fail(code, message);
}

}  // namespace xtable

// Install it before the first such error: that one sets g_told even with no hook, and later ones
// are not passed on.
void e4set_unreachable_hook(void (*hook)(const char* message)) { g_unreachable_hook = hook; }
