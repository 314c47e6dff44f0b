/*
 * Prepares and starts the game process for one call. start_game makes the node's directory, opens
 * a pseudo-terminal for the sysop's console, writes the configuration and the drop file, and then
 * forks a child that becomes the game on one end of a socket pair. The order matters: the
 * console's name goes into the configuration, and both files must be there before the game starts.
 * Paths are relative, so the current directory has to be the game directory.
 */
#include "serve/game.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/door/config.h"
#include "serve/settings.h"

extern char** environ;

namespace serve {

namespace {

// The text goes to a .new file that is then renamed over the old one, so a reader finds either the
// old file or the whole new one. A write that takes fewer bytes than asked counts as failed.
bool write_file(const std::string& path, const std::string& text, std::string& error) {
  std::string temp = path + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Kept because close may change errno before the message is made.
  int e = errno;
  close(fd);
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(ok ? errno : e);
    return false;
  }
  return true;
}

bool make_dir(const std::string& path, std::string& error) {
  // A directory left from an earlier call on the node is used again.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  error = "cannot make " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::string door32_text(const GameCall& c) {
  std::string out;
  // The lines carry no labels and are known by position alone, so their order and number must
  // stay. The account's name stands twice, as name and as alias.
  for (const std::string& line :
       {std::string("2"), std::to_string(kGameSocketFd), std::string("38400"), std::string("Xybor serve"),
        std::to_string(c.account_number), c.name, c.name, std::string("10"), std::to_string(c.minutes),
        std::string("1"), std::to_string(c.node)})
    out += line + "\r\n";
  return out;
}

std::string node_config_text(const std::string& game_config, bool utf8, const std::string& console) {
  std::string out = "; Written by xybor serve for one call: the game directory's XYBOR.CFG\n";
  std::istringstream in(game_config);
  std::string line;
  // Each line is written back with a newline even if the last one had none, so that the settings
  // added below start on lines of their own.
  while (std::getline(in, line)) {
    const std::string keyword = od::split_config_line(line).keyword;
    // Commented out rather than left away, so that each line keeps its number.
    if (is_server_keyword(keyword) || od::config_word_is(keyword, "RemoteCharset") ||
        od::config_word_is(keyword, "Node") || (!console.empty() && od::config_word_is(keyword, "SysopConsole")))
      out += "; " + line + "\n";
    else
      out += line + "\n";
  }
  out += std::string("RemoteCharset ") + (utf8 ? "UTF-8" : "CP437") + "\n";
  if (!console.empty()) out += "SysopConsole " + console + "\n";
  return out;
}

bool start_game(const std::string& program, const GameCall& call, GameProcess& game, std::string& error) {
  std::string dir = "SERVE/NODE" + std::to_string(call.node);
  if (!make_dir("SERVE", error) || !make_dir(dir, error)) return false;
  // A missing XYBOR.CFG reads as empty text and does not stop the call.
  std::string config;
  {
    std::ifstream in("XYBOR.CFG", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    config = all.str();
  }
  // The sysop's console: a pseudo-terminal of 80 x 25 whose master the
  // server keeps. Without one the game runs as before, without a console.
  std::string console;
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && ptsname(master)) {
    console = ptsname(master);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  } else if (master >= 0) {
    // A terminal that could not be fully set up counts as none: console stays empty, and the
    // configuration then keeps any SysopConsole line of its own.
    close(master);
    master = -1;
  }
  if (!write_file(dir + "/XYBOR.CFG", node_config_text(config, call.utf8, console), error) ||
      !write_file(dir + "/DOOR32.SYS", door32_text(call), error)) {
    if (master >= 0) close(master);
    return false;
  }

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    error = std::string("cannot make a socket pair: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return false;
  }
  // Everything the child needs is made before the fork: after it, only
  // calls that are safe in a copy of a threaded process.
  std::string node = std::to_string(call.node), cfg = dir + "/XYBOR.CFG";
  // These pointers lead into dir, node and cfg, which must stay unchanged until execve.
  const char* argv[] = {"xybor", dir.c_str(), node.c_str(), cfg.c_str(), nullptr};
  pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot start the game: ") + std::strerror(errno);
    close(pair[0]);
    close(pair[1]);
    if (master >= 0) close(master);
    return false;
  }
  if (pid == 0) {
    setsid();  // no controlling terminal; the console is opened without becoming one
    // Blocked and ignored signals stay so across execve, so both are put back to their defaults or
    // the game would inherit the server's choices.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) signal(s, SIG_DFL);
    int null = open("/dev/null", O_RDWR);
    // _exit skips the exit handlers and buffered output copied from the server.
    if (null < 0) _exit(127);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so in that
    // case the flag is cleared by hand.
    if (pair[1] == kGameSocketFd)
      fcntl(kGameSocketFd, F_SETFD, 0);
    else if (dup2(pair[1], kGameSocketFd) < 0)  // dup2 clears close-on-exec
      _exit(127);
    close_range(kGameSocketFd + 1, ~0U, 0);
    execve(program.c_str(), const_cast<char* const*>(argv), environ);
    _exit(127);
  }
  // With the server's copy of the game's end closed, the game's exit shows up as end of file on
  // pair[0].
  close(pair[1]);
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  // game is filled in only on success. Success means the fork worked; a program that cannot be
  // executed shows later as exit status 127.
  game.pid = pid;
  game.fd = pair[0];
  game.console_fd = master;
  return true;
}

}  // namespace serve
