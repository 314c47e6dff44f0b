#include "serve/log.h"

#include <cstdio>
#include <mutex>

#include "platform/door/od.h"

namespace serve {

namespace {
std::mutex& log_mutex() {
  static std::mutex m;
  return m;
}
}  // namespace

void log_line(int node, const std::string& text) {
  std::lock_guard<std::mutex> hold(log_mutex());
  // The kit's writer names od_control.node on each line; this process is no
  // door, so the field is set to the line's node just for the write.
  od_control.node = node;
  od_log_write(text.c_str());
  od_control.node = 0;
  std::fprintf(stderr, "xybor serve: %s%s\n", node ? ("node " + std::to_string(node) + ": ").c_str() : "",
               text.c_str());
  std::fflush(stderr);
}

}  // namespace serve
