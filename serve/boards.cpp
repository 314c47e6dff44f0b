/*
 * Turns the text of the boards file into Board records and answers, for a connection, which board
 * its address belongs to and whether the secret it sent is that board's. Parsing works on plain
 * text and touches no shared state; the Boards class keeps the result, and its lookups stat the
 * file under the mutex first and parse it again when it changed. The secret check takes a Board
 * that a lookup handed out and does not look at the file. The hash it checks against is made by
 * the command at the end, which reads a secret and prints the file's third field.
 */
#include "serve/boards.h"

#include <arpa/inet.h>
#include <sodium.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "serve/accounts.h"

namespace serve {

namespace {

// Compares plain ranges, so the locale has no say and a byte above 127 is simply no letter.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The same address however it is spelled ("::ffff:1.2.3.4" is 1.2.3.4,
// as the server names its callers).
std::string canonical_address(const std::string& text) {
  in_addr a4{};
  in6_addr a6{};
  char out[INET6_ADDRSTRLEN] = "";
  if (inet_pton(AF_INET, text.c_str(), &a4) == 1) {
    inet_ntop(AF_INET, &a4, out, sizeof out);
    return out;
  }
  // Parsing and printing again gives one spelling: "2001:DB8:0::1" and "2001:db8::1" both come out
  // as the latter, so addresses can be compared as strings.
  if (inet_pton(AF_INET6, text.c_str(), &a6) == 1) {
    if (IN6_IS_ADDR_V4MAPPED(&a6))
      inet_ntop(AF_INET, &a6.s6_addr[12], out, sizeof out);
    else
      inet_ntop(AF_INET6, &a6, out, sizeof out);
    return out;
  }
  // Empty stands for "no address": parse_boards drops the line on it, so no stored address is ever
  // empty and a lookup with unreadable text finds nothing.
  return {};
}

constexpr const char* kHashStart = "$argon2id$";

}  // namespace

// The test for empty is needed because all_of is true of an empty string.
bool valid_board_tag(const std::string& tag) {
  return !tag.empty() && tag.size() <= kBoardTagMax && std::all_of(tag.begin(), tag.end(), is_letter);
}

bool valid_board_caller(const std::string& name, std::string& why) {
  static const NameWords words = {
      "a caller's name has 2 to " + std::to_string(kBoardCallerMax) + " characters",
      "a caller's name has letters, digits, blanks and signs, but no ` or @ and no control bytes",
      "a caller's name has no blank at either end", "a caller's name does not begin with #"};
  return name_fits(name, kBoardCallerMax, words, why);
}

// With tag "ABC", the field " [abc] Anna" is trimmed, loses its first 5 characters and is trimmed
// again to "Anna". One prefix at most is taken off, and the result may be empty or invalid:
// valid_board_caller is the check for that.
std::string caller_name_of_field(const std::string& field, const std::string& tag) {
  std::string name = trim_name(field);
  std::string prefix = "[" + lower_name(tag) + "]";
  if (lower_name(name.substr(0, prefix.size())) == prefix) name = trim_name(name.substr(prefix.size()));
  return name;
}

// Splits at the last at sign: "a@b@ABC" gives the name "a@b", which the caller's rule then refuses
// for its own at sign.
bool is_board_account(const std::string& account) {
  size_t at = account.rfind('@');
  if (at == std::string::npos) return false;
  std::string why;
  return valid_board_caller(account.substr(0, at), why) && valid_board_tag(account.substr(at + 1));
}

std::string board_of_account(const std::string& account) {
  return is_board_account(account) ? account.substr(account.rfind('@') + 1) : std::string();
}

std::vector<Board> parse_boards(const std::string& text, const std::string& path, std::string& problems) {
  std::vector<Board> boards;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string one; words >> one;) w.push_back(one);
    if (w.empty() || w[0][0] == '#') continue;
    std::string where = path + " line " + std::to_string(number) + ": ";
    if (w.size() < 4) {
      problems += where + "a board needs a tag, NameFirst or SecretFirst, the secret's hash and an address; "
                          "line left out\n";
      continue;
    }
    Board b;
    b.tag = w[0];
    if (!valid_board_tag(b.tag)) {
      problems += where + "the tag \"" + b.tag + "\" is not 1 to 8 letters; line left out\n";
      continue;
    }
    if (strcasecmp(w[1].c_str(), "NameFirst") == 0) {
      b.order = FieldOrder::name_first;
    } else if (strcasecmp(w[1].c_str(), "SecretFirst") == 0) {
      b.order = FieldOrder::secret_first;
    } else {
      problems += where + "the field order is NameFirst or SecretFirst, not \"" + w[1] + "\"; line left out\n";
      continue;
    }
    // Only the start of the hash is looked at, enough to catch a secret written in the clear; the
    // message therefore does not repeat the field.
    if (w[2].compare(0, std::strlen(kHashStart), kHashStart) != 0) {
      problems += where + "the third field is the secret's hash that `xybor serve --board-secret` prints "
                          "(never the secret itself); line left out\n";
      continue;
    }
    b.secret_hash = w[2];
    bool ok = true;
    // One bad or taken address drops the whole line, not just that address. Where two lines clash,
    // the earlier one keeps its place.
    for (size_t i = 3; i < w.size() && ok; ++i) {
      std::string a = canonical_address(w[i]);
      if (a.empty()) {
        problems += where + "\"" + w[i] + "\" is no IP address; line left out\n";
        ok = false;
        break;
      }
      for (const Board& other : boards) {
        if (std::find(other.addresses.begin(), other.addresses.end(), a) != other.addresses.end()) {
          problems += where + "the address " + a + " is the board " + other.tag + "'s already; line left out\n";
          ok = false;
        }
      }
      b.addresses.push_back(a);
    }
    for (const Board& other : boards)
      if (ok && lower_name(other.tag) == lower_name(b.tag)) {
        problems += where + "a second board " + b.tag + "; line left out\n";
        ok = false;
      }
    if (ok) boards.push_back(std::move(b));
  }
  return boards;
}

Boards::Boards(std::string path) : path_(std::move(path)) {}

// The caller holds mutex_. Without a file there are no boards, and size_ goes back to -1, which no
// real file has, so a file that appears later is read whatever its time.
void Boards::reload_locked() {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    boards_.clear();
    size_ = -1;
    return;
  }
  if (st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec) return;
  // Noted before parsing, so a file with bad lines adds its problems once per change and not at
  // every lookup.
  size_ = st.st_size;
  mtime_ = st.st_mtim;
  if (st.st_mode & 0077) {
    // The hashes are no secrets, but nobody else needs to try them.
    if (chmod(path_.c_str(), st.st_mode & 0700) == 0 && stat(path_.c_str(), &st) == 0) mtime_ = st.st_mtim;
  }
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  boards_ = parse_boards(all.str(), path_, problems_);
}

// Returns a copy, which stays good after the lock is released and a reload replaces boards_.
std::optional<Board> Boards::from(const std::string& address) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string a = canonical_address(address);
  for (const Board& b : boards_)
    if (std::find(b.addresses.begin(), b.addresses.end(), a) != b.addresses.end()) return b;
  return std::nullopt;
}

bool Boards::any() {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  return !boards_.empty();
}

std::string Boards::take_problems() {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string p;
  p.swap(problems_);
  return p;
}

bool Boards::secret_matches(const Board& board, const std::string& secret) {
  static unsigned char key[crypto_generichash_KEYBYTES];
  static const bool keyed = [] {
    if (sodium_init() < 0) return false;
    randombytes_buf(key, sizeof key);
    return true;
  }();
  std::string digest;
  if (keyed) {
    unsigned char out[crypto_generichash_BYTES];
    // The tag and hash are part of the digest, so a secret that matched one board does not count
    // for another, and a new hash in the file makes the old digest useless. The zero bytes keep
    // the parts from running together.
    std::string text = board.tag + '\0' + board.secret_hash + '\0' + secret;
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), key,
                       sizeof key);
    sodium_memzero(text.data(), text.size());
    digest.assign(reinterpret_cast<const char*>(out), sizeof out);
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& k : known_)
      if (k.size() == digest.size() && sodium_memcmp(k.data(), digest.data(), k.size()) == 0) return true;
  }
  // The slow check runs without mutex_, so other threads' lookups need not wait for it. Two
  // threads may then both store the same digest, which does no harm. A wrong secret is not
  // remembered and costs the full check each time.
  if (!password_matches(board.secret_hash, secret)) return false;
  if (keyed) {
    std::lock_guard<std::mutex> hold(mutex_);
    known_.push_back(digest);
  }
  return true;
}

int board_secret_main() {
  bool terminal = isatty(0);
  termios saved{};
  if (terminal) {
    // Prompts and errors go to stderr, so standard output carries the hash alone and can be
    // redirected.
    std::fprintf(stderr, "The board's shared secret (not shown): ");
    tcgetattr(0, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSAFLUSH, &quiet);
  }
  std::string secret;
  std::getline(std::cin, secret);
  if (terminal) {
    tcsetattr(0, TCSAFLUSH, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  // The length is given because "\0" as a plain C string would be an empty set and find nothing.
  if (secret.empty() || secret.size() > 64 || secret.find_first_of(std::string("\0", 1)) != std::string::npos) {
    std::fprintf(stderr, "xybor serve: a board's secret has 1 to 64 characters\n");
    return 2;
  }
  std::string hash = hash_password(secret);
  sodium_memzero(secret.data(), secret.size());
  if (hash.empty()) {
    std::fprintf(stderr, "xybor serve: cannot hash the secret (out of memory)\n");
    return 1;
  }
  std::printf("%s\n", hash.c_str());
  return 0;
}

}  // namespace serve
