/*
 * Keeps the accounts of the server in a text file, one tab-separated line each, and answers logins
 * by password or by SSH key. The file is the master copy: apart from number(), the public methods
 * take mutex_ and call reload_locked, which parses the file again when its time or size has
 * changed. by_key_ holds the accounts under their lower-case names, while lines_ holds the file's
 * lines in order, so that save_locked can write back comments and ignored lines too. A change is
 * made in memory first, then saved, and undone if the save fails. Methods ending in _locked expect
 * the caller to hold mutex_.
 */
#include "serve/accounts.h"

#include "serve/ssh_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "serve/boards.h"

namespace serve {

namespace {

// libsodium has to be initialised before use. The static runs this once, even with several
// threads, and a failure is remembered for the rest of the process.
bool sodium_ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

// Gives the key of by_key_, so names differing only in the case of A to Z are one account. Other
// bytes stay as they are, whatever the locale.
std::string lower_name(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name;
}

// Strips blanks only, not tabs: "  Rex " has its first other character at 2 and its last at 4, so
// 3 characters from 2 are kept. All blanks give an empty name.
std::string trim_name(const std::string& typed) {
  size_t b = typed.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = typed.find_last_not_of(' ');
  return typed.substr(b, e - b + 1);
}

namespace {

// The order is tied to NameWords: name_fits takes words[fault - 1], so length (1) picks the first
// text and hash_first (4) the fourth. A value moved here needs its text moved too.
enum class NameFault { none, length, character, blank_end, hash_first };

NameFault name_fault(const std::string& name, size_t longest) {
  switch (alias_fault(name.c_str(), longest)) {
    case AliasFault::length:
      return NameFault::length;
    case AliasFault::character:
      return NameFault::character;
    case AliasFault::leading_blank:
      return NameFault::blank_end;
    case AliasFault::none:
      break;
  }
  // The name as it stands: a NUL would cut it short, and a blank last is
  // no blank the file keeps.
  if (name.find('\0') != std::string::npos) return NameFault::character;
  // back() and front() need a name that is not empty; this relies on alias_fault having turned an
  // empty one away.
  if (name.back() == ' ') return NameFault::blank_end;
  return name.front() == '#' ? NameFault::hash_first : NameFault::none;
}

}  // namespace

bool name_fits(const std::string& name, size_t longest, const NameWords& words, std::string& why) {
  NameFault fault = name_fault(name, longest);
  if (fault == NameFault::none) return true;
  why = words[static_cast<size_t>(fault) - 1];
  return false;
}

bool valid_name(const std::string& name, std::string& why) {
  static const NameWords words = {"A name has 2 to 12 characters.",
                                  "A name has letters, digits, blanks and signs, but no ` or @.",
                                  "A name has no blank at either end.", "A name does not begin with #."};
  return name_fits(name, kNameMax, words, why);
}

// Checks length and character range alone; the rules about blanks and a leading # are for account
// names. Both reload_locked and bind use it, so an alias that was bound can be read back.
bool valid_agent_alias(const std::string& alias) {
  if (alias.size() < static_cast<size_t>(ALIAS_MIN) || alias.size() > kNameMax) return false;
  for (char c : alias)
    if (c < ALIAS_LOWEST || c > ALIAS_HIGHEST) return false;
  return true;
}

namespace {

constexpr const char* kHeader = "# Xybor serve accounts: name, a tab, the password's Argon2id hash, a tab, the agent's alias (- none yet)";
// How reload_locked tells an account with a password from other lines: the second field has to
// start like this.
constexpr const char* kHashStart = "$argon2id$";
// A board's caller has no password (the board vouched for them): this
// stands in the hash's field, and no password matches it.
constexpr const char* kBoardCaller = "board";

// Builds an account's line: name, hash, alias, then the keys. Keys start at the fourth field, so
// an account without an alias needs "-" in the third once it has a key. An agent kind other than
// alias and none leaves the third field out if there are no keys, as it was in the line read.
std::string entry_text(const std::string& name, const std::string& hash, const Accounts::Agent& agent,
                       const std::vector<std::string>& key_fields) {
  std::string text = name + "\t" + hash;
  if (agent.kind == Accounts::Agent::Kind::alias)
    text += "\t" + agent.alias;
  else if (agent.kind == Accounts::Agent::Kind::none || !key_fields.empty())
    text += "\t-";
  for (const std::string& k : key_fields) text += "\t" + k;
  return text;
}

}  // namespace

// The result carries its own salt and cost settings, so the same password hashes differently each
// time and can be checked only with password_matches. An empty string means failure.
std::string hash_password(const std::string& password) {
  if (!sodium_ready()) return {};
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return out;
}

bool password_matches(const std::string& hash, const std::string& password) {
  if (!sodium_ready() || hash.empty()) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

Accounts::Accounts(std::string path) : path_(std::move(path)) {}

// Replaces by_key_ and lines_ when the file has changed, so iterators and references into them do
// not outlive a call.
void Accounts::reload_locked() {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    by_key_.clear();
    lines_.clear();
    count_ = 0;
    // No file has this size, so the file is parsed as soon as it appears again.
    size_ = -1;
    return;
  }
  if (st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec) return;
  // Taken from the stat made before the file is opened: a change during the reading leaves a
  // different time or size for the next call to notice.
  mtime_ = st.st_mtim;
  size_ = st.st_size;
  by_key_.clear();
  lines_.clear();
  count_ = 0;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Stored without a key at first. A line that is skipped below keeps it empty, and save_locked
    // then writes its text back instead of dropping it.
    lines_.push_back({line, {}});
    std::string where = path_ + " line " + std::to_string(number) + ": ";
    size_t tab = line.find('\t');
    bool hashed = tab != std::string::npos && line.compare(tab + 1, std::strlen(kHashStart), kHashStart) == 0;
    size_t hash_end = tab == std::string::npos ? tab : line.find('\t', tab + 1);
    // The whole second field has to match. In "REX@AB", tab, "board", tab, "-" the tabs are at 6
    // and 12, so 12 - 6 - 1 = 5 characters from 7 are compared.
    bool board = tab != std::string::npos &&
                 line.substr(tab + 1, hash_end == std::string::npos ? hash_end : hash_end - tab - 1) == kBoardCaller;
    // A comment, unless it reads as an account: a name beginning with # was
    // once let in, and its line is no comment the sysop wrote.
    if (line.empty() || (line[0] == '#' && !hashed)) continue;
    if (board) {
      // A board's caller, NAME@TAG: never a name a login could open.
      std::string name = line.substr(0, tab);
      if (!is_board_account(name)) {
        problems_ += where + "\"" + name + "\" is no board caller's account (NAME@TAG); line ignored\n";
        continue;
      }
    } else if (!hashed) {
      problems_ += where + "not an account (name, a tab, an Argon2id hash); line ignored\n";
      continue;
    }
    std::string name = line.substr(0, tab), why;
    if (!board && !valid_name(name, why)) {
      problems_ += where + "\"" + name + "\" is no account name (" + why + "); line ignored\n";
      continue;
    }
    size_t tab2 = line.find('\t', tab + 1);
    Entry e{name, line.substr(tab + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab - 1), 0, {}, {}, {}};
    if (tab2 != std::string::npos) {
      size_t tab3 = line.find('\t', tab2 + 1);
      std::string agent = line.substr(tab2 + 1, tab3 == std::string::npos ? std::string::npos : tab3 - tab2 - 1);
      for (size_t at = tab3; at != std::string::npos;) {
        size_t next = line.find('\t', at + 1);
        std::string field = line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (field.empty()) continue;
        // The field is kept even if it does not parse, so that a save does not lose it; only
        // parsed keys go into keys and can log in. The two lists can therefore differ in length.
        e.key_fields.push_back(field);
        std::string key, why;
        if (parse_public_key(field, key, why))
          e.keys.push_back(key);
        else
          problems_ += where + "an SSH key of " + name + " is left out: " + why + "\n";
      }
      if (agent == "-") {
        e.agent.kind = Agent::Kind::none;
      } else if (valid_agent_alias(agent)) {
        e.agent = {Agent::Kind::alias, agent};
      } else {
        problems_ += where + "the agent \"" + agent + "\" is no alias (2 to 12 characters; - for none); line ignored\n";
        continue;
      }
    }
    std::string key = lower_name(name);
    // The first account of a name wins. The later line stays in the file as text.
    if (by_key_.count(key)) {
      problems_ += where + "a second account \"" + name + "\" (line " +
                   std::to_string(by_key_[key].number) + " of the accounts is the first); line ignored\n";
      continue;
    }
    e.number = ++count_;
    by_key_[key] = e;
    lines_.back().key = key;
  }
}

bool Accounts::save_locked(std::string& error) {
  std::string text;
  if (lines_.empty()) text = std::string(kHeader) + "\n";
  // Lines that belong to an account are composed anew from its entry; the others go back as they
  // were read.
  for (const Line& l : lines_) {
    auto it = l.key.empty() ? by_key_.end() : by_key_.find(l.key);
    if (it == by_key_.end())
      text += l.text + "\n";
    else
      text += entry_text(it->second.name, it->second.hash, it->second.agent, it->second.key_fields) + "\n";
  }
  std::string temp = path_ + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  // The mode given to open counts only when the file is created, so one left over from an earlier
  // run gets it here.
  fchmod(fd, 0600);
  // Synced before the rename, so that the accounts' name never points to data not yet on disk.
  // Until the rename succeeds the old file stays untouched.
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // Saved at once, since close may overwrite errno.
  int e = errno;
  close(fd);
  if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(ok ? errno : e);
    unlink(temp.c_str());
    return false;
  }
  // Remembers the file just written, so the next reload does not parse it again for our own
  // change.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) {
    mtime_ = st.st_mtim;
    size_ = st.st_size;
  }
  return true;
}

// Copies the hash and the stored spelling out under the lock, because another thread may reload
// the map while this one hashes. name becomes the stored spelling only on success: " REX " may
// come back as "Rex".
Accounts::Check Accounts::verify(std::string& name, const std::string& password) {
  std::string hash, spelled;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    reload_locked();
    auto it = by_key_.find(lower_name(trim_name(name)));
    if (it != by_key_.end()) {
      hash = it->second.hash;
      spelled = it->second.name;
    }
  }
  // Hashing happens outside the lock: it takes a while, by design. A
  // board's caller logs in through the board only: to a password it is
  // no account.
  if (hash.empty() || hash == kBoardCaller) {
    // A name that is not found costs a verification as well, so a quick answer does not give away
    // that there is no such account. The hash to compare with is made once.
    static const std::string unknown = hash_password("no account has this password");
    password_matches(unknown, password);
    return Check::unknown;
  }
  if (!password_matches(hash, password)) return Check::wrong;
  name = spelled;
  return Check::ok;
}

bool Accounts::exists(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  return by_key_.count(lower_name(trim_name(name))) > 0;
}

// Answers from what was last loaded, without a reload and without trimming. Numbers start at 1, so
// 0 means no such account.
int Accounts::number(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = by_key_.find(lower_name(name));
  return it == by_key_.end() ? 0 : it->second.number;
}

bool Accounts::create(const std::string& name, const std::string& password, std::string& error) {
  if (!valid_name(name, error)) return false;
  // Hashed before the lock is taken, as it is slow. The test for a taken name and the adding then
  // share one hold of the lock, so two callers cannot both get the name.
  std::string hash = hash_password(password);
  if (hash.empty()) {
    error = "cannot hash the password (out of memory)";
    return false;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string key = lower_name(name);
  if (by_key_.count(key)) {
    error = "That name is taken.";
    return false;
  }
  return add_locked(key, name, hash, error);
}

// The caller must have reloaded and found the key free, since a failed save erases that key. The
// new line goes last and gets the highest number plus one, the number a reload would give it:
// after three accounts, 4.
bool Accounts::add_locked(const std::string& key, const std::string& name, const std::string& hash,
                          std::string& error) {
  int highest = 0;
  for (const auto& [k, e] : by_key_) highest = std::max(highest, e.number);
  if (lines_.empty()) lines_.push_back({kHeader, {}});
  by_key_[key] = Entry{name, hash, highest + 1, {Agent::Kind::none, {}}, {}, {}};
  lines_.push_back({{}, key});
  if (!save_locked(error)) {
    by_key_.erase(key);
    lines_.pop_back();
    return false;
  }
  return true;
}

bool Accounts::board_caller(const std::string& name, std::string& spelled, bool& made, std::string& error) {
  made = false;
  if (!is_board_account(name)) {
    error = "\"" + name + "\" is no board caller's account (NAME@TAG)";
    return false;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string key = lower_name(name);
  auto it = by_key_.find(key);
  if (it != by_key_.end()) {
    // An account with a password is not handed to a board's caller of the same name.
    if (it->second.hash != kBoardCaller) {
      error = "the account " + it->second.name + " in " + path_ + " has a password: it is no board caller's";
      return false;
    }
    spelled = it->second.name;
    return true;
  }
  if (!add_locked(key, name, kBoardCaller, error)) return false;
  spelled = name;
  made = true;
  return true;
}

Accounts::Agent Accounts::agent(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  auto it = by_key_.find(lower_name(name));
  return it == by_key_.end() ? Agent{} : it->second.agent;
}

// An empty alias unbinds the agent, which is saved as "-".
bool Accounts::bind(const std::string& name, const std::string& alias, std::string& error) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  auto it = by_key_.find(lower_name(name));
  if (it == by_key_.end()) {
    error = "the account " + name + " is no longer in " + path_;
    return false;
  }
  Agent now = alias.empty() ? Agent{Agent::Kind::none, {}} : Agent{Agent::Kind::alias, alias};
  // reload_locked ignores the whole line of an account whose alias it refuses, so saving such an
  // alias would lose the account.
  if (!alias.empty() && !valid_agent_alias(alias)) {
    error = "the agent's alias \"" + alias + "\" cannot be kept in " + path_;
    return false;
  }
  Agent before = it->second.agent;
  if (before.kind == now.kind && before.alias == now.alias) return true;
  it->second.agent = now;
  if (!save_locked(error)) {
    it->second.agent = before;
    return false;
  }
  return true;
}

// Compares with the parsed keys, so key has to be in the form parse_public_key gives. name is
// changed to the stored spelling only on a match.
bool Accounts::key_allowed(std::string& name, const std::string& key) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  auto it = by_key_.find(lower_name(trim_name(name)));
  if (it == by_key_.end()) return false;
  for (const std::string& k : it->second.keys)
    if (k == key) {
      name = it->second.name;
      return true;
    }
  return false;
}

std::vector<std::string> Accounts::keys(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  auto it = by_key_.find(lower_name(name));
  return it == by_key_.end() ? std::vector<std::string>{} : it->second.keys;
}

bool Accounts::add_key(const std::string& name, const std::string& key_line, std::string& error) {
  std::string key;
  if (!parse_public_key(key_line, key, error)) return false;
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  auto it = by_key_.find(lower_name(name));
  if (it == by_key_.end()) {
    error = "the account " + name + " is no longer in " + path_;
    return false;
  }
  Entry& e = it->second;
  if (std::find(e.keys.begin(), e.keys.end(), key) != e.keys.end()) {
    error = "that key is on the account already";
    return false;
  }
  // Both lists get the parsed form, not the line as typed; the next reload parses it again from
  // the file.
  e.key_fields.push_back(key);
  e.keys.push_back(key);
  if (!save_locked(error)) {
    e.key_fields.pop_back();
    e.keys.pop_back();
    return false;
  }
  return true;
}

std::string Accounts::take_problems() {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string p;
  // The swap empties problems_, so a problem is handed out once, until a changed file is parsed
  // again.
  p.swap(problems_);
  return p;
}

}  // namespace serve
