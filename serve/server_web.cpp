// The web port: a request read and answered (the front page from the calls
// of the moment and the tables, the play page, xterm.js from its folder,
// the PC font), a WebSocket upgrade that starts the caller's login, and the
// pages' common answer head, which lets them load nothing from another site.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "serve/log.h"
#include "serve/server.h"
#include "serve/web_page.h"
#include "serve/websocket.h"

namespace serve {

namespace {

// Binary mode keeps fonts and scripts byte for byte. False means only that the file could not be
// opened, with text left as it was; an empty file gives true and an empty text.
bool read_whole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Where scripts/setup.sh puts xterm.js (the npm package @xterm/xterm).
const char* const kXtermDirs[] = {"/usr/local/share/xybor/npm/node_modules/@xterm/xterm",
                                  "/usr/local/lib/node_modules/@xterm/xterm",
                                  "/usr/lib/node_modules/@xterm/xterm"};

// Both files have to be readable by this process; a folder with just one of them does not count.
bool xterm_in(const std::string& dir) {
  return access((dir + "/lib/xterm.js").c_str(), R_OK) == 0 && access((dir + "/css/xterm.css").c_str(), R_OK) == 0;
}

}  // namespace

// A configured XtermDir is tried alone: when it is wrong the search fails instead of falling back
// to the usual folders, so the sysop learns of the mistake. xterm_dir_ is set only on success, and
// web_request builds its two xterm paths from it.
bool Server::find_xterm(std::string& error) {
  if (!settings_.xterm_dir.empty()) {
    if (!xterm_in(settings_.xterm_dir)) {
      error = "XtermDir " + settings_.xterm_dir + " holds no lib/xterm.js and css/xterm.css (XYBOR.CFG: XtermDir)";
      return false;
    }
    xterm_dir_ = settings_.xterm_dir;
    return true;
  }
  for (const char* d : kXtermDirs)
    if (xterm_in(d)) {
      xterm_dir_ = d;
      return true;
    }
  error = "WebPort needs xterm.js (the npm package @xterm/xterm, which scripts/setup.sh installs in "
          "/usr/local/share/xybor/npm); name its folder with XtermDir, or set WebPort Off";
  return false;
}

// Parses the whole of c.in at each call. While the head is incomplete it returns with nothing
// changed, so it can be called again once more bytes have been added.
void Server::web_request(Call& c) {
  HttpRequest r;
  Parse p = parse_request(c.in, r);
  if (p == Parse::more) return;
  if (p == Parse::bad) {
    c.out += http_response(c.in.size() > kHeadLimit ? 431 : 400, "text/plain", "Bad request\n");
    close_line(c, "", "bad HTTP request");
    return;
  }
  // The query is cut off before the path is compared: "/play?x=1" becomes "/play". Without a '?'
  // find gives npos and substr keeps the whole target.
  std::string path = r.target.substr(0, r.target.find('?'));
  // Reads from disk at each request, so a replaced file is served at once and one that has gone
  // gives 404.
  auto file = [&](const std::string& name, const char* type) {
    std::string body;
    if (read_whole(name, body))
      c.out += http_response(200, type, body);
    else
      c.out += http_response(404, "text/plain", "Not found\n");
  };
  // Tested before the method, so an unknown path gets 404 even for a POST and 405 is left for
  // paths that exist. The last else below takes whatever has no branch of its own as "/ws": a path
  // added here needs its branch too.
  bool known = path == "/" || path == "/play" || path == "/xterm.js" || path == "/xterm.css" || path == "/ws" ||
               path == "/icon.svg" || (path == "/font.ttf" && pc_font_);
  if (!known) {
    c.out += http_response(404, "text/plain", "Not found\n");
  } else if (r.method != "GET") {
    c.out += http_response(405, "text/plain", "Only GET\n");
  } else if (path == "/") {
    c.out += page_response(front_page_html());
  } else if (path == "/play") {
    c.out += page_response(web_page(settings_.system_name, pc_font_));
  } else if (path == "/icon.svg") {
    c.out += http_response(200, "image/svg+xml", web_icon());
  } else if (path == "/font.ttf") {
    file(kPcFontFile, "font/ttf");
  } else if (path == "/xterm.js") {
    file(xterm_dir_ + "/lib/xterm.js", "text/javascript");
  } else if (path == "/xterm.css") {
    file(xterm_dir_ + "/css/xterm.css", "text/css");
  } else {
    std::string answer = websocket_upgrade(r);
    if (answer.empty()) {
      c.out += http_response(400, "text/plain", "A WebSocket upgrade is expected here\n");
    } else {
      // The upgrade answer has to be queued ahead of the login's first words. The request is
      // dropped from c.in so that its text is not left there as the caller's typing, and the
      // return keeps the call out of the closing phase below.
      c.out += answer;
      c.in.clear();
      log_line(0, "Connect: " + c.what);
      start_login(c);  // phase leaves http here, so the login is framed
      return;
    }
  }
  // A plain answer is the connection's last: no second request is read, and the deadline is five
  // seconds away.
  c.phase = Phase::closing;
  c.deadline_ms = platform::now_ms() + 5000;
  flush(c);
}

// The FrontPage is made at the first request and kept for later ones; only the list of players is
// gathered anew. Calls still logging in, waiting or ending are left out by the phase test.
std::string Server::front_page_html() {
  if (!front_page_) front_page_ = std::make_unique<FrontPage>(settings_.system_name, today_, pc_font_);
  std::vector<std::string> playing;
  for (const auto& [id, c] : calls_)
    if (c->phase == Phase::play && c->pid > 0) playing.push_back(c->account);
  return front_page_->html(platform::now_ms(), playing);
}

std::string Server::page_response(const std::string& html) {
  std::string out = http_response(200, "text/html; charset=utf-8", html);
  // The header goes in right after the status line: if that line has 15 characters, find gives 15
  // and the insertion is at 17. Only the head grows, so a length counted for the body stays right.
  size_t line = out.find("\r\n") + 2;
  out.insert(line,
             "Content-Security-Policy: default-src 'self'; script-src 'self' 'unsafe-inline'; "
             "style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self' ws: wss:\r\n");
  return out;
}

}  // namespace serve
