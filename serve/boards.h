// The boards that send their callers over RLogin: BOARDS.TXT in the game
// directory, the sysop's file, mode 0600. One board a line, its fields apart
// by blanks or tabs:
//
//   TAG  ORDER  SECRET-HASH  ADDRESS [ADDRESS ...]
//
// TAG is 1 to 8 letters, unique without regard to case; ORDER is NameFirst
// (client user name = the caller's name, server user name = the secret, as
// RFC 1282 orders the fields) or SecretFirst (the secret first, then the
// caller's name); SECRET-HASH is the Argon2id hash of the board's shared
// secret that `xybor serve --board-secret` prints (the secret itself is
// never kept here); the addresses are IP addresses the board may connect
// from, each one board's only. Lines beginning with # are comments. The file
// is read again when it changed on disk; a line that is no board is reported
// and left out. Every operation may be called from any thread.
//
// A board's caller is the account NAME@TAG: NAME as the board sends it, 2 to
// 27 characters from blank to "z" without the backquote and the at sign, no
// blank at either end and no # first, so that NAME@TAG fits the agents'
// name field and keeps the accounts file's syntax.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace serve {

inline constexpr const char* kBoardsFile = "BOARDS.TXT";
inline constexpr size_t kBoardTagMax = 8;
inline constexpr size_t kBoardCallerMax = 27;

enum class FieldOrder { name_first, secret_first };

struct Board {
  std::string tag;
  FieldOrder order = FieldOrder::name_first;
  std::string secret_hash;
  std::vector<std::string> addresses;
};

bool valid_board_tag(const std::string& tag);
// A caller's name as a board sends it: an account's rule (name_fits,
// accounts.h) up to kBoardCallerMax characters; why says what is wrong
// otherwise.
bool valid_board_caller(const std::string& name, std::string& why);
// The caller's name in the field a board sends it in: blanks around it
// taken off, and the board's own tag in brackets before it ("[TAG]Anna",
// as door servers' clients prefix their names) too.
std::string caller_name_of_field(const std::string& field, const std::string& tag);
// An account name of the form NAME@TAG with both parts valid.
bool is_board_account(const std::string& account);
// The tag of a board account's name ("" for any other name).
std::string board_of_account(const std::string& account);

// The boards of a file's text; each line that is no board adds a problem
// naming the file (as `path`) and its line.
std::vector<Board> parse_boards(const std::string& text, const std::string& path, std::string& problems);

class Boards {
 public:
  explicit Boards(std::string path = kBoardsFile);
  // The board that may connect from address, if any.
  std::optional<Board> from(const std::string& address);
  // Whether the file names any board at all.
  bool any();
  // Problems met reading the file, each on its own line.
  std::string take_problems();
  // Whether secret is the board's. The hash is checked, which takes a
  // while, until the secret has once matched: then a keyed digest of it,
  // kept in memory for this run only, answers at once.
  bool secret_matches(const Board& board, const std::string& secret);

 private:
  void reload_locked();
  std::string path_;
  std::mutex mutex_;
  std::vector<Board> boards_;
  timespec mtime_{};
  off_t size_ = -1;
  bool missing_reported_ = false;
  std::string problems_;
  std::vector<std::string> known_;  // digests of secrets that matched
};


// `xybor serve --board-secret`: reads a secret from standard input (one
// line) and prints its hash for BOARDS.TXT.
int board_secret_main();

}  // namespace serve
