// The SSH port, through libssh's server API. Each connection has a thread
// of its own: the key exchange (with the game directory's host key,
// SSHHOST.KEY, made at the first start with mode 0600 and kept so), the password login
// against the same accounts and throttle as the other ports, and then a
// bridge between the session's channel and a socket whose other end the
// server's loop takes as the call's line. The user name NEW, with any
// password, opens the dialogue for a new account instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include <libssh/libssh.h>
#include <libssh/server.h>

#include "serve/accounts.h"
#include "serve/lines.h"
#include "serve/throttle.h"

namespace serve {

class Server;

class SshServer {
 public:
  static constexpr long kLoginMs = 60 * 1000;
  static constexpr long kBusyLoginMs = 20 * 1000;  // while the server is nearly full

  SshServer(Accounts& accounts, Throttle& throttle, Server& server);
  ~SshServer();
  // Loads the host key, or makes it when the file is missing.
  bool start(const std::string& key_path, std::string& error);
  // A new connection, holding its line: its session runs in a thread of
  // its own.
  void take(int fd, const std::string& address, const std::string& what, LineLimit::Slot slot);
  // The server is nearly full: logins get less time.
  void set_busy(bool busy) { busy_ = busy; }
  // Sessions with a thread now (logging in or bridged).
  size_t sessions();
  bool stopped();
  // Sessions still logging in end; bridged calls end with their lines.
  void stop_accepting();
  // Ends every session and waits for their threads.
  void stop();

  struct Session;

 private:
  void run(Session* s);
  friend struct Session;

  Accounts& accounts_;
  Throttle& throttle_;
  Server& server_;
  ssh_bind bind_ = nullptr;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::map<Session*, int> sessions_;  // and their connection's descriptor
  bool stopping_ = false;
  std::atomic<bool> busy_{false};
};

}  // namespace serve
