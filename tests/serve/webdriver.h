// Headless Chromium driven through chromedriver (the W3C WebDriver protocol
// over HTTP on 127.0.0.1), just enough for a test to open a page, type into
// it and run a script that reads it.
#pragma once

#include <sys/types.h>

#include <string>

namespace serve_fixture {

class Browser {
 public:
  // Starts chromedriver and a headless Chromium whose window (the page's
  // viewport) is width x height; a phone is a touch screen with the phone's
  // pixel ratio. error() says what is missing or failed.
  explicit Browser(int width = 1200, int height = 900, bool phone = false);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  bool open(const std::string& url);
  // Keys into the focused element (WebDriver key codes: "\xee\x80\x87" Enter).
  bool type(const std::string& css, const std::string& keys);
  // The string the script returns ("" and error() set on failure).
  std::string run(const std::string& script);
  // The window's viewport becomes width x height.
  bool resize(int width, int height);
  // A click (a tap on a touch screen) on the element.
  bool click(const std::string& css);
  // The viewport as a PNG file's bytes ("" and error() set on failure).
  std::string screenshot();

  static constexpr const char* kEnter = "\xee\x80\x87";  // U+E007

 private:
  std::string call(const char* method, const std::string& path, const std::string& body);
  pid_t driver_ = -1;
  int port_ = 0;
  std::string session_;
  std::string profile_;
  std::string error_;
  int frame_width_ = 0, frame_height_ = 0;  // what the window's frame takes
};

// The string value of "key" in a JSON text (escapes undone); "" when absent.
std::string json_string(const std::string& json, const std::string& key);
// A JSON string literal of text.
std::string json_quote(const std::string& text);

}  // namespace serve_fixture
