/*
 * Drives headless Chromium by sending WebDriver requests as plain HTTP to a chromedriver child
 * process on 127.0.0.1. The constructor starts the driver, learns its port from its log and opens
 * a session; page operations then need that port and session id, and go through one request
 * routine. Requests are built as JSON text with json_quote, and answers are searched as text with
 * json_string, not parsed into a tree. A failed operation leaves its message in error_, usually
 * with the start of the driver's answer. The destructor ends the session before it stops the
 * driver and removes the profile directory.
 */
#include "tests/serve/webdriver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/door/cp437.h"
#include "tests/fixture/temp_dir.h"
#include "tests/serve/serve_fixture.h"

namespace serve_fixture {

namespace {

using platform::now_ms;

}  // namespace

std::string json_quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Takes the first place where the quoted key occurs, at whatever depth, so a key nested under
// "value" is found without walking the objects. A value that is not a string gives "", the same as
// a missing key.
std::string json_string(const std::string& json, const std::string& key) {
  std::string quoted = "\"" + key + "\"";
  size_t at = json.find(quoted);
  if (at == std::string::npos) return {};
  at = json.find(':', at + quoted.size());
  if (at == std::string::npos) return {};
  at = json.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string::npos || json[at] != '"') return {};
  std::string out;
  for (size_t i = at + 1; i < json.size(); ++i) {
    char c = json[i];
    if (c == '"') return out;
    // A backslash that is the text's last character has nothing to escape and is kept as it is.
    if (c != '\\' || i + 1 >= json.size()) {
      out += c;
      continue;
    }
    char e = json[++i];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        if (i + 4 >= json.size()) return out;
        char32_t cp = static_cast<char32_t>(std::strtoul(json.substr(i + 1, 4).c_str(), nullptr, 16));
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < json.size() && json[i + 1] == '\\' && json[i + 2] == 'u') {
          char32_t low = static_cast<char32_t>(std::strtoul(json.substr(i + 3, 4).c_str(), nullptr, 16));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          i += 6;
        }
        od::append_utf8(out, cp);
        break;
      }
      default: out += e; break;
    }
  }
  return out;
}

// Failures return early instead of throwing, so the object is complete and its destructor still
// cleans up whatever was started by then.
Browser::Browser(int width, int height, bool phone) {
  std::string driver = find_program("chromedriver");
  std::string chromium = find_program("chromium");
  if (driver.empty() || chromium.empty()) {
    error_ = std::string("no ") + (driver.empty() ? "chromedriver (chromium-driver)" : "chromium") + " on PATH";
    return;
  }
  profile_ = fixture::make_temp_dir("chromium");
  std::string log = profile_ + "/driver.out";
  int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // The child's output goes to the log file because the parent learns the port from it. The log
  // descriptor is close-on-exec, but the copies dup2 makes on 1 and 2 are not, so they survive
  // execl.
  driver_ = fork();
  if (driver_ == 0) {
    dup2(out, 1);
    dup2(out, 2);
    int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    setpgid(0, 0);  // the browser it starts goes with it
    // Port 0 lets the driver take a free port, so browsers running side by side do not compete for
    // a fixed one.
    execl(driver.c_str(), driver.c_str(), "--port=0", static_cast<char*>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(out);
  // A loaded machine can take long to start the driver; only a failure waits
  // the whole minute.
  long end = now_ms() + 60000;
  std::string text;
  while (port_ == 0 && now_ms() < end) {
    std::ifstream in(log);
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    size_t at = text.find("started successfully on port ");
    // 29 is the length of the searched phrase, so atoi starts at the port's first digit.
    if (at != std::string::npos) port_ = std::atoi(text.c_str() + at + 29);
    if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (port_ == 0) {
    error_ = "chromedriver did not start within a minute; it wrote: " + text;
    return;
  }
  // Chromium refuses to run as root inside its own sandbox.
  std::string args = "\"--headless\",\"--disable-gpu\",\"--disable-quic\",\"--no-first-run\","
                     "\"--disable-background-networking\",\"--disable-component-update\",\"--disable-sync\"," +
                     json_quote("--window-size=" + std::to_string(width) + "," + std::to_string(height)) + "," +
                     json_quote("--user-data-dir=" + profile_ + "/profile");
  if (geteuid() == 0) args += ",\"--no-sandbox\"";
  std::string emulation;
  if (phone)
    emulation = ",\"mobileEmulation\":{\"deviceMetrics\":{\"width\":" + std::to_string(width) +
                ",\"height\":" + std::to_string(height) + ",\"pixelRatio\":2,\"touch\":true,\"mobile\":true}}";
  std::string body = "{\"capabilities\":{\"alwaysMatch\":{\"browserName\":\"chrome\",\"goog:chromeOptions\":{"
                     "\"binary\":" + json_quote(chromium) + ",\"args\":[" + args + "]" + emulation + "}}}}";
  std::string answer = call("POST", "/session", body);
  session_ = json_string(answer, "sessionId");
  if (session_.empty()) {
    error_ = "chromedriver made no session: " + answer.substr(0, 600);
    return;
  }
  // A phone's viewport comes from the emulated device metrics, so the frame sizes stay 0.
  if (phone) return;
  // The window's frame takes room of its own: the window grows by it, so
  // that the page's viewport is width x height.
  std::string frame = run("return (outerWidth - innerWidth) + ' ' + (outerHeight - innerHeight);");
  // The script joins both numbers into one string because run() accepts only string results. With
  // "0 139" the frame is 0 wide and 139 high, and a viewport 900 high needs a window of 1039. If
  // the script failed, frame is empty: find gives npos, npos + 1 wraps to 0, and both sizes read
  // as 0.
  frame_width_ = std::atoi(frame.c_str());
  frame_height_ = std::atoi(frame.c_str() + frame.find(' ') + 1);
  if (frame_width_ > 0 || frame_height_ > 0) resize(width, height);
  error_.clear();
}

// The driver sets the outer window's size, so the frame measured by the constructor is added to
// the wanted viewport. An answer that carries a "width" counts as success.
bool Browser::resize(int width, int height) {
  std::string answer = call("POST", "/session/" + session_ + "/window/rect",
                            "{\"width\":" + std::to_string(width + frame_width_) +
                                ",\"height\":" + std::to_string(height + frame_height_) + "}");
  if (answer.find("\"width\"") == std::string::npos) {
    error_ = "cannot resize the window: " + answer.substr(0, 400);
    return false;
  }
  return true;
}

Browser::~Browser() {
  // The session is deleted while the driver can still answer.
  if (!session_.empty()) call("DELETE", "/session/" + session_, "");
  if (driver_ > 0) {
    // The negative pid signals the whole process group the child made with setpgid, browser
    // included; the second kill reaches the driver even if that group does not exist yet.
    kill(-driver_, SIGTERM);
    kill(driver_, SIGTERM);
    waitpid(driver_, nullptr, 0);
  }
  if (!profile_.empty()) {
    // With an error_code, a file that cannot be removed is ignored instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(profile_, ec);
  }
}

// Opens a new connection for each request and returns the answer's body. The HTTP status is not
// looked at: callers judge success by the body's text. A failed connection gives "", and after 30
// seconds whatever has arrived is returned.
std::string Browser::call(const char* method, const std::string& path, const std::string& body) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port_));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    if (fd >= 0) close(fd);
    return {};
  }
  std::string request = std::string(method) + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (!body.empty())
    request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  long end = now_ms() + 30000;
  char buf[16384];
  while (now_ms() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 100 ms so that the deadline is checked even when nothing arrives.
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    // Done once the body is as long as the head says.
    size_t head = answer.find("\r\n\r\n");
    if (head == std::string::npos) continue;
    std::string lower = answer.substr(0, head);
    // Header names may come in any case, so a lowercased copy of the head is searched.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // With the blank line found at 60 and a length of 14, the answer is complete at 60 + 4 + 14 =
    // 78 bytes. Without the header, reading goes on until the driver closes the connection or time
    // runs out.
    size_t length = lower.find("content-length:");
    if (length != std::string::npos &&
        answer.size() - head - 4 >= std::strtoul(lower.c_str() + length + 15, nullptr, 10))
      break;
  }
  close(fd);
  size_t head = answer.find("\r\n\r\n");
  return head == std::string::npos ? answer : answer.substr(head + 4);
}

bool Browser::open(const std::string& url) {
  std::string answer = call("POST", "/session/" + session_ + "/url", "{\"url\":" + json_quote(url) + "}");
  // WebDriver answers a successful navigation with a null value; an error puts an object there
  // instead.
  if (answer.find("\"value\":null") == std::string::npos) {
    error_ = "cannot open " + url + ": " + answer.substr(0, 400);
    return false;
  }
  return true;
}

// Takes two requests: the first turns the CSS selector into an element id, the second sends the
// keys to that id.
bool Browser::type(const std::string& css, const std::string& keys) {
  std::string found = call("POST", "/session/" + session_ + "/element",
                           "{\"using\":\"css selector\",\"value\":" + json_quote(css) + "}");
  // This key is the fixed name the WebDriver standard gives to an element reference.
  std::string element = json_string(found, "element-6066-11e4-a52e-4f735466cecf");
  if (element.empty()) {
    error_ = "no element " + css + ": " + found.substr(0, 400);
    return false;
  }
  std::string answer = call("POST", "/session/" + session_ + "/element/" + element + "/value",
                            "{\"text\":" + json_quote(keys) + "}");
  if (answer.find("\"value\":null") == std::string::npos) {
    error_ = "cannot type: " + answer.substr(0, 400);
    return false;
  }
  return true;
}

std::string Browser::run(const std::string& script) {
  std::string answer =
      call("POST", "/session/" + session_ + "/execute/sync", "{\"script\":" + json_quote(script) + ",\"args\":[]}");
  // Only a string result passes: a script that returns a number or null counts as failed. An empty
  // string is a valid result, so "" alone does not tell failure.
  if (answer.find("\"value\":\"") == std::string::npos) {
    error_ = "script failed: " + answer.substr(0, 400);
    return {};
  }
  return json_string(answer, "value");
}

bool Browser::click(const std::string& css) {
  std::string found = call("POST", "/session/" + session_ + "/element",
                           "{\"using\":\"css selector\",\"value\":" + json_quote(css) + "}");
  std::string element = json_string(found, "element-6066-11e4-a52e-4f735466cecf");
  if (element.empty()) {
    error_ = "no element " + css + ": " + found.substr(0, 400);
    return false;
  }
  // The body is an empty object, not an empty string, since call() sends no content headers
  // without a body.
  std::string answer = call("POST", "/session/" + session_ + "/element/" + element + "/click", "{}");
  if (answer.find("\"value\":null") == std::string::npos) {
    error_ = "cannot click " + css + ": " + answer.substr(0, 400);
    return false;
  }
  return true;
}

std::string Browser::screenshot() {
  std::string answer = call("GET", "/session/" + session_ + "/screenshot", "");
  std::string base64 = json_string(answer, "value");
  if (base64.empty()) {
    error_ = "no screenshot: " + answer.substr(0, 400);
    return {};
  }
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string png;
  unsigned bits = 0;
  int have = 0;
  for (char c : base64) {
    size_t v = digits.find(c);
    if (v == std::string::npos) continue;  // padding and line breaks
    // Each digit adds six bits, and a byte is taken from the top once eight are waiting. For "TW",
    // 19 << 6 | 22 = 1238 holds 12 bits; 1238 >> 4 = 77 gives 'M' and leaves four for the next
    // byte. Older bits shift out of the unsigned value harmlessly, and bits left at the end are
    // dropped.
    bits = bits << 6 | static_cast<unsigned>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      png += static_cast<char>(bits >> have & 0xFF);
    }
  }
  return png;
}

}  // namespace serve_fixture
