// The callers' accounts: a name and a password hash (Argon2id, libsodium's
// crypto_pwhash_str) a line in ACCOUNTS.TXT of the game directory, mode
// 0600. No password is ever kept in the clear: what a caller types is
// hashed or checked and wiped. Names follow the game's alias rules and are
// unique without regard to case; the name as first spelled is the one the
// game sees. The file is read again when it changed on disk (the sysop may
// remove a line), and written whole to a new file that replaces the old.
// Every operation may be called from any thread.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <mutex>
#include <string>

namespace serve {

inline constexpr const char* kAccountsFile = "ACCOUNTS.TXT";
inline constexpr size_t kNameMax = 12;
inline constexpr size_t kPasswordMin = 6;
inline constexpr size_t kPasswordMax = 64;

// The name as the caller typed it with the blanks around it taken off; it
// is valid when it keeps the game's alias rules: 2 to 12 characters from
// blank to "z" without the backquote and the at sign (the kit's colour
// codes). why says what is wrong otherwise.
bool valid_name(const std::string& name, std::string& why);
std::string trim_name(const std::string& typed);

class Accounts {
 public:
  explicit Accounts(std::string path = kAccountsFile);

  enum class Check { ok, wrong };
  // Checks a password; on ok, name is set to the account's own spelling.
  // A name without an account costs the same time as a wrong password.
  Check verify(std::string& name, const std::string& password);
  bool exists(const std::string& name);
  // A new account; false with error set when the name is taken or invalid
  // or the file cannot be written.
  bool create(const std::string& name, const std::string& password, std::string& error);
  // The account's number (its line in the file), for the drop file.
  int number(const std::string& name);
  // Problems met reading the file (a damaged line names its number).
  std::string take_problems();

 private:
  struct Entry {
    std::string name;
    std::string hash;
    int number;
  };
  void reload_locked();
  bool save_locked(std::string& error);

  std::string path_;
  std::mutex mutex_;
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
