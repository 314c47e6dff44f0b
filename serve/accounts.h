// The callers' accounts: a name, a password hash (Argon2id, libsodium's
// crypto_pwhash_str) and the account's agent, a line in ACCOUNTS.TXT of the
// game directory, mode 0600:
//
//   name TAB hash TAB agent [TAB key]...
//
// where agent is the alias of the agent the account plays, or "-" while it
// has made none, and each key an OpenSSH public key that logs the account
// in over SSH without the password (ssh_keys.h: "TYPE BASE64 [COMMENT]").
// A line of an older server has no agent field: its account takes the
// agent of its name when it next plays. A key that is no allowed key is
// reported and left out of the logins, and kept in the file as it stands. Lines beginning with #
// are comments. No password is ever kept in the clear: what a caller types
// is hashed or checked and wiped. Names follow the game's alias rules and
// the file's syntax (valid_name) and are unique without regard to case; the
// name as first spelled is the one the game sees. The file is read again
// when it changed on disk (the sysop may remove a line); a line that is no
// account is reported and skipped, and kept as it stands when the file is
// written, whole, to a new file that replaces the old. Every operation may
// be called from any thread.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <mutex>
#include <array>
#include <string>
#include <vector>

#include "share/alias.h"

namespace serve {

inline constexpr const char* kAccountsFile = "ACCOUNTS.TXT";
inline constexpr size_t kNameMax = ALIAS_MAX;
inline constexpr size_t kPasswordMin = 6;
inline constexpr size_t kPasswordMax = 64;

// The two rules of names in the file, side by side:
// - An account's name (valid_name) becomes its agent's name and the drop
//   file's alias, so it has the form of a new agent's alias (share/alias.h):
//   2 to 12 characters from blank to "z" without the backquote and the at
//   sign, no blank first. Stored whole, it has no blank last either (the
//   caller's typed blanks are taken off by trim_name first); and, the
//   file's own rule, no # first, or its line would read as a comment.
// - The agent field (valid_agent_alias) names an agent the game has
//   already, whose alias may be older than that form: 2 to 12 characters
//   from blank to "z" (so no tab), a backquote, an at sign or a blank first
//   allowed, so that every agent's account keeps its agent.
// A board's caller (NAME@TAG, boards.h) has a name of the account's rule
// with a longer bound, and no login makes one.
// name_fits: the name as it stands keeps the account's rule with `longest`
// characters at the most; otherwise why is set to the words for what is
// wrong: its length, a character, a blank at an end, or a # first.
// valid_name: an account's name; why says what is wrong otherwise.
using NameWords = std::array<std::string, 4>;
bool name_fits(const std::string& name, size_t longest, const NameWords& words, std::string& why);
bool valid_name(const std::string& name, std::string& why);
bool valid_agent_alias(const std::string& alias);
std::string trim_name(const std::string& typed);
// The name with its capitals (A to Z) in lower case: names are one without
// regard to case.
std::string lower_name(std::string name);

class Accounts {
 public:
  explicit Accounts(std::string path = kAccountsFile);

  enum class Check { ok, wrong, unknown };
  // Checks a password; on ok, name is set to the account's own spelling.
  // A name without an account (unknown) costs the same time as a wrong
  // password.
  Check verify(std::string& name, const std::string& password);
  bool exists(const std::string& name);
  // A new account; false with error set when the name is taken or invalid
  // or the file cannot be written.
  bool create(const std::string& name, const std::string& password, std::string& error);
  // The account of a board's caller, NAME@TAG (boards.h), made at its
  // first call with no password (the word "board" stands where the hash
  // would: no password opens it, and no login can make such a name): spelled is the name as first made, made
  // says whether it was made now. False with error set when the name is
  // none of a board's caller, is an account with a password, or the file
  // cannot be written.
  bool board_caller(const std::string& name, std::string& spelled, bool& made, std::string& error);
  // The account's number (its line in the file), for the drop file.
  int number(const std::string& name);
  // Problems met reading the file (a damaged line names its number).
  std::string take_problems();

  // The account whose keys hold key ("TYPE BASE64"); on true, name is set
  // to the account's own spelling.
  bool key_allowed(std::string& name, const std::string& key);
  // The account's usable keys ("TYPE BASE64").
  std::vector<std::string> keys(const std::string& name);
  // Adds a key (any OpenSSH key line of an allowed type); false with error
  // set when it is no such key, is on the account already or the file
  // cannot be written.
  bool add_key(const std::string& name, const std::string& key_line, std::string& error);

  // The account's agent as the file records it.
  struct Agent {
    enum class Kind {
      unrecorded,  // a line of an older server
      none,        // the account has made no agent yet
      alias,       // the account plays the agent with this alias
    } kind = Kind::unrecorded;
    std::string alias;
  };
  Agent agent(const std::string& name);
  // Records the account's agent (alias, or "" for none); false with error
  // set when the file cannot be written or the account is gone.
  bool bind(const std::string& name, const std::string& alias, std::string& error);

 private:
  struct Entry {
    std::string name;
    std::string hash;
    int number;
    Agent agent;
    std::vector<std::string> key_fields;  // as the file has them
    std::vector<std::string> keys;        // the usable ones, "TYPE BASE64"
  };
  // A line of the file: an account, or text kept as it stands.
  struct Line {
    std::string text;
    std::string key;  // an account's name in lower case; "" for other text
  };
  void reload_locked();
  bool save_locked(std::string& error);
  // Adds the account (mutex_ held) and writes the file; on a failed write nothing is added.
  bool add_locked(const std::string& key, const std::string& name, const std::string& hash, std::string& error);

  std::string path_;
  std::mutex mutex_;
  std::vector<Line> lines_;
  std::map<std::string, Entry> by_key_;  // key: the name in lower case
  int count_ = 0;
  timespec mtime_{};
  off_t size_ = -1;
  std::string problems_;
};

// An Argon2id hash of password in libsodium's string form; empty on failure
// (out of memory).
std::string hash_password(const std::string& password);
bool password_matches(const std::string& hash, const std::string& password);

}  // namespace serve
