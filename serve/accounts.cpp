/*
 * Keeps the accounts file mirrored in a map keyed by lower-case name. Looking up a password,
 * testing a name and creating an account first let reload_locked() compare the file's size and
 * time with the remembered ones and read it again only on a difference. Creation adds to the map
 * and then has save_locked() write the whole file. The _locked methods expect mutex_ to be held;
 * the slow password hashing is done without it.
 */
#include "serve/accounts.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace serve {

namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// sodium_init() returns 0 the first time and 1 when already done, so only a negative result is a
// failure. The static runs it once, and a failure stays for the life of the process.
bool sodium_ready() {
  static const bool ok = sodium_init() >= 0;
  return ok;
}

}  // namespace

std::string trim_name(const std::string& typed) {
  size_t b = typed.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  size_t e = typed.find_last_not_of(' ');
  return typed.substr(b, e - b + 1);
}

// Control characters are below blank, so no tab or line end gets into a name, and the first tab of
// a file line ends the name.
bool valid_name(const std::string& name, std::string& why) {
  if (name.size() < 2 || name.size() > kNameMax) {
    why = "A name has 2 to 12 characters.";
    return false;
  }
  for (char c : name) {
    if (c < ' ' || c > 'z' || c == '`' || c == '@') {
      why = "A name has letters, digits, blanks and signs, but no ` or @.";
      return false;
    }
  }
  return true;
}

// The salt is random and part of the result, so two hashes of one password differ; compare only
// through password_matches().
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

void Accounts::reload_locked() {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    by_key_.clear();
    count_ = 0;
    // No real file has size -1, so one that appears later is read.
    size_ = -1;
    return;
  }
  if (st.st_size == size_ && st.st_mtim.tv_sec == mtime_.tv_sec && st.st_mtim.tv_nsec == mtime_.tv_nsec) return;
  mtime_ = st.st_mtim;
  size_ = st.st_size;
  by_key_.clear();
  count_ = 0;
  std::ifstream in(path_, std::ios::binary);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    std::string why;
    // The tab test must come first: the other two use its position.
    if (tab == std::string::npos || !valid_name(line.substr(0, tab), why) ||
        line.compare(tab + 1, 10, "$argon2id$") != 0) {
      problems_ += path_ + " line " + std::to_string(number) + ": not an account (name, a tab, an Argon2id hash); line ignored\n";
      continue;
    }
    Entry e{line.substr(0, tab), line.substr(tab + 1), ++count_};
    // A later line whose name differs only in case replaces the earlier one.
    by_key_[lower(e.name)] = e;
  }
}

bool Accounts::save_locked(std::string& error) {
  std::vector<const Entry*> entries;
  for (const auto& [key, e] : by_key_) entries.push_back(&e);
  // The map is in name order, but reload_locked() numbers accounts by their place in the file, so
  // they are written in number order.
  std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->number < b->number; });
  std::string text = "# Xybor serve accounts: name, a tab, the password's Argon2id hash\n";
  for (const Entry* e : entries) text += e->name + "\t" + e->hash + "\n";
  std::string temp = path_ + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  // The mode given to open() counts only for a newly made file; a leftover one would keep its old
  // mode.
  fchmod(fd, 0600);
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  // close() may change errno, so the write's error is saved first.
  int e = errno;
  close(fd);
  if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
    error = "cannot write " + path_ + ": " + std::strerror(ok ? errno : e);
    unlink(temp.c_str());
    return false;
  }
  // Remembers the new file's stamp, so that the next reload does not read back what was just
  // written.
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) {
    mtime_ = st.st_mtim;
    size_ = st.st_size;
  }
  return true;
}

Accounts::Check Accounts::verify(std::string& name, const std::string& password) {
  std::string hash, spelled;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    reload_locked();
    auto it = by_key_.find(lower(trim_name(name)));
    if (it != by_key_.end()) {
      hash = it->second.hash;
      spelled = it->second.name;
    }
  }
  // Hashing happens outside the lock: it takes a while, by design.
  if (hash.empty()) {
    // Made once, on the first unknown name. The check's result is dropped, so even a match is
    // answered with wrong.
    static const std::string unknown = hash_password("no account has this password");
    password_matches(unknown, password);
    return Check::wrong;
  }
  if (!password_matches(hash, password)) return Check::wrong;
  name = spelled;
  return Check::ok;
}

bool Accounts::exists(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  return by_key_.count(lower(trim_name(name))) > 0;
}

int Accounts::number(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto it = by_key_.find(lower(name));
  return it == by_key_.end() ? 0 : it->second.number;
}

bool Accounts::create(const std::string& name, const std::string& password, std::string& error) {
  if (!valid_name(name, error)) return false;
  std::string hash = hash_password(password);
  if (hash.empty()) {
    error = "cannot hash the password (out of memory)";
    return false;
  }
  // The name test and the insertion share one hold of the lock, so two callers cannot both get the
  // same name.
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string key = lower(name);
  if (by_key_.count(key)) {
    error = "That name is taken.";
    return false;
  }
  int highest = 0;
  // The map's size would not do: lines Ann, ANN and Bob leave two entries, numbered 2 and 3, and
  // the next is 4.
  for (const auto& [k, e] : by_key_) highest = std::max(highest, e.number);
  by_key_[key] = Entry{name, hash, highest + 1};
  if (!save_locked(error)) {
    by_key_.erase(key);
    return false;
  }
  return true;
}

std::string Accounts::take_problems() {
  std::lock_guard<std::mutex> hold(mutex_);
  reload_locked();
  std::string p;
  p.swap(problems_);
  return p;
}

}  // namespace serve
