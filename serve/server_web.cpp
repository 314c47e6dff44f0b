// The web port's pages as the server hands them out: the front page from
// the calls of the moment and the tables, and the pages' common answer
// head, which lets them load nothing from another site.
#include "serve/server.h"
#include "serve/websocket.h"

namespace serve {

namespace {

long clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string Server::front_page_html() {
  if (!front_page_) front_page_ = std::make_unique<FrontPage>(settings_.system_name, today_, pc_font_);
  std::vector<std::string> playing;
  for (const auto& [id, c] : calls_)
    if (c->phase == Phase::play && c->pid > 0) playing.push_back(c->account);
  return front_page_->html(clock_ms(), playing);
}

std::string Server::page_response(const std::string& html) {
  std::string out = http_response(200, "text/html; charset=utf-8", html);
  size_t line = out.find("\r\n") + 2;
  out.insert(line,
             "Content-Security-Policy: default-src 'self'; script-src 'self' 'unsafe-inline'; "
             "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self' ws: wss:\r\n");
  return out;
}

}  // namespace serve
