// The boards' callers over RLogin: a line is a board's (BOARDS.TXT) by its
// address, its start-up names the caller and carries the board's secret,
// and the caller plays as the account NAME@TAG with no login of its own.
// Whatever is refused is refused at once, logged (never the secret) and
// counted as a failed login of the address.
#include <sys/socket.h>

#include "platform/clock.h"
#include "platform/door/telnet_codec.h"
#include "serve/log.h"
#include "serve/server.h"

namespace serve {

namespace {

constexpr long kStartupMs = 10000;  // a board's software sends its start-up at once

void log_problems(const std::string& problems) {
  size_t at = 0;
  while (at < problems.size()) {
    size_t end = problems.find('\n', at);
    if (end == std::string::npos) end = problems.size();
    if (end > at) log_line(0, "Boards: " + problems.substr(at, end - at));
    at = end + 1;
  }
}

}  // namespace

bool Server::rlogin_admit(Call& c) {
  log_line(0, "Connect: " + c.what);
  std::optional<Board> board = boards_.from(c.address);
  log_problems(boards_.take_problems());
  if (!board) {
    rlogin_refuse(c, "the address is no board's in " + std::string(kBoardsFile));
    return false;
  }
  c.board = board->tag;
  long wait = throttle_.delay_ms(c.address, platform::now_ms());
  if (wait > 0) {
    c.what += ", board " + c.board;
    log_line(0, "Refused: " + c.what + ": the address failed too often; it may try again in " +
                    std::to_string((wait + 999) / 1000) + " s");
    c.out += "\x01Too many failed logins from this address. Please try again later.\r\n";
    close_line(c, "", "refused");
    return false;
  }
  c.phase = Phase::rlogin;
  c.rlogin_startup = std::make_unique<RLoginStartupReader>();
  c.deadline_ms = platform::now_ms() + kStartupMs;
  return true;
}

void Server::rlogin_refuse(Call& c, const std::string& why) {
  if (!c.board.empty() && c.what.find(", board ") == std::string::npos) c.what += ", board " + c.board;
  if (c.rlogin_startup) c.rlogin_startup.reset();  // wipes what it read
  log_line(0, "Refused: " + c.what + ": " + why);
  throttle_.failed(c.address, platform::now_ms());
  // RFC 1282's refusal: a byte 1, then the words.
  if (!c.caller_gone) c.out += "\x01Refused by the game server.\r\n";
  close_line(c, "", "refused");
}

bool Server::rlogin_read(Call& c, std::string_view in, std::string& data) {
  if (c.phase != Phase::rlogin) {
    if (c.rlogin.feed(in, data)) rlogin_window(c);
    return true;
  }
  std::string rest;
  RLoginStartupReader& r = *c.rlogin_startup;
  RLoginStartupReader::State state = r.feed(in, rest);
  if (state == RLoginStartupReader::State::more) return true;
  if (state == RLoginStartupReader::State::bad) {
    rlogin_refuse(c, "a bad start-up: " + r.why());
    return false;
  }
  std::optional<Board> board = boards_.from(c.address);
  if (!board || board->tag != c.board) {
    rlogin_refuse(c, "the board is no longer in " + std::string(kBoardsFile));
    return false;
  }
  const RLoginStartup& s = r.startup();
  bool name_first = board->order == FieldOrder::name_first;
  std::string name = caller_name_of_field(name_first ? s.client_user : s.server_user, board->tag);
  const std::string& secret = name_first ? s.server_user : s.client_user;
  std::string terminal = s.terminal;
  // The secret is checked in the address's turn, as a password is.
  Throttle::Turn turn;
  long wait = 0;
  if (!throttle_.begin(c.address, platform::now_ms(), turn, wait)) {
    c.rlogin_startup.reset();
    c.what += ", board " + c.board;
    log_line(0, "Refused: " + c.what + ": the address failed too often");
    c.out += "\x01Too many failed logins from this address. Please try again later.\r\n";
    close_line(c, "", "refused");
    return false;
  }
  bool secret_ok = boards_.secret_matches(*board, secret);
  std::string why;
  bool name_ok = valid_board_caller(name, why);
  c.rlogin_startup.reset();
  // The turn ends as a failure for a wrong secret only; a bad name is
  // counted by the refusal.
  turn.finish(secret_ok, platform::now_ms());
  if (!secret_ok) {
    c.what += ", board " + c.board;
    log_line(0, "Refused: " + c.what + ": a wrong secret (BOARDS.TXT's hash of " + c.board + ")");
    c.out += "\x01Refused by the game server.\r\n";
    close_line(c, "", "refused");
    return false;
  }
  if (!name_ok) {
    rlogin_refuse(c, "the caller's name (" + std::string(name_first ? "client" : "server") + " user name) is "
                     "unusable: " + why);
    return false;
  }
  std::string spelled, error;
  bool made = false;
  if (!accounts_.board_caller(name + "@" + c.board, spelled, made, error)) {
    c.what += ", board " + c.board;
    log_line(0, "Refused: " + c.what + ": " + error);
    c.out += "\x01The game cannot take this caller. The game's sysop will find why in the log.\r\n";
    close_line(c, "", "refused");
    return false;
  }
  c.account = spelled;
  c.what += ", board " + c.board + ", caller " + spelled;
  log_line(0, "Login: " + spelled + " (" + c.what + ")" + (made ? ", a new account" : "") + "; terminal " +
                  (terminal.empty() ? std::string("not named") : terminal));
  // The start-up is answered; the window's size is asked for.
  c.out += '\0';
  flush(c);
  if (c.out.empty() && !c.caller_gone) {
    char ask = kRLoginWindowRequest;
    ssize_t ignored = send(c.fd, &ask, 1, MSG_OOB | MSG_NOSIGNAL);
    (void)ignored;
  }
  if (c.rlogin.feed(rest, data)) rlogin_window(c);
  TerminalCharset charset = charset_of_terminal(terminal);
  if (charset == TerminalCharset::unknown) {
    // The telnet test: a UTF-8 terminal shows "é" as one character.
    c.phase = Phase::detect;
    c.out += "\r\n\xc3\xa9\x1b[6n";
    c.deadline_ms = platform::now_ms() + kDetectMs;
    flush(c);
  } else {
    c.utf8 = charset == TerminalCharset::utf8;
    c.phase = Phase::login;
    logged_in(c);
  }
  return c.phase != Phase::closing;
}

void Server::rlogin_window(Call& c) {
  if (!c.rlogin.untold()) return;
  if (c.phase != Phase::play || c.game_fd < 0) return;  // told when the game starts
  c.rlogin.told();
  log_line(c.node, "Window: " + std::to_string(c.rlogin.cols()) + " x " + std::to_string(c.rlogin.rows()) + " (" +
                       c.what + ")");
  // The game learns it as a telnet window-size report on its socket.
  c.to_game += od::telnet::window_size_report(c.rlogin.cols(), c.rlogin.rows());
}

}  // namespace serve
