// Errors of the binding and the program's end on a fatal one.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/table/binding.h"

namespace {

// The one exit hook of the process (the door kit installs it).
void (*g_exit_hook)(const char* message) = nullptr;

// The message in lines of at most 79 characters, broken at blanks, so that
// an 80-column terminal neither splits a word nor leaves one in its last
// column; each line ends with CR LF (the console may be in raw mode, where
// a line feed does not return the carriage).
std::string console_lines(const std::string& message) {
  constexpr size_t kWidth = 79;
  std::string out;
  size_t from = 0;
  while (message.size() - from > kWidth) {
    size_t cut = message.rfind(' ', from + kWidth);
    if (cut == std::string::npos || cut <= from) cut = from + kWidth;
    out += message.substr(from, cut - from) + "\r\n";
    from = cut;
    while (from < message.size() && message[from] == ' ') ++from;
  }
  return out + message.substr(from) + "\r\n";
}

}  // namespace

int d4_error(CODE4* code, int error, const std::string& message) {
  if (!code) return error;
  if (error < 0) code->error_code = error;
  if (code->engine) code->engine->last_error = message;
  return error;
}

int e4set(CODE4* code, int new_code) {
  if (!code) return 0;
  int old = code->error_code;
  code->error_code = new_code;
  if (new_code == 0 && code->engine) code->engine->last_error.clear();
  return old;
}

const char* e4text(int error_code) {
  switch (error_code) {
    case 0: return "no error";
    case r4after: return "not found, on the next key";
    case r4eof: return "end of file";
    case r4bof: return "beginning of file";
    case r4locked: return "locked by another program";
    case e4open: return "cannot open the file";
    case e4create: return "cannot create the file";
    case e4read: return "read error";
    case e4write: return "write error";
    case e4data: return "damaged table";
    case e4index: return "damaged index";
    case e4field: return "no such field";
    case e4tag: return "no such tag";
    case e4lock: return "locking error";
    case e4memory: return "out of memory";
    case e4parm: return "bad parameter";
    default: return "unknown error";
  }
}

const char* e4text_last(CODE4* code) {
  static thread_local std::string text;
  if (!code) return "";
  if (code->engine && !code->engine->last_error.empty()) {
    text = code->engine->last_error;
  } else {
    text = e4text(code->error_code);
  }
  return text.c_str();
}

void e4set_exit_hook(void (*hook)(const char* message)) { g_exit_hook = hook; }

int e4exit_test(CODE4* code) {
  if (!code || code->error_code >= 0) return 0;
  std::string message = "Table store error " + std::to_string(code->error_code) + " (" + e4text(code->error_code) +
                        "): " + e4text_last(code);
  // On a terminal the message starts on a line of its own and keeps within
  // its width; elsewhere (a log) it is one line.
  if (isatty(2))
    std::fprintf(stderr, "\r%s", console_lines(message).c_str());
  else
    std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (g_exit_hook) g_exit_hook(message.c_str());
  d4close_all(code);  // store what the other tables hold before the end
  std::exit(3);
}
