/*
 * The handler only sets flags, which is safe at any point of the program; ordinary code must poll
 * them and act.
 */
#include "platform/door/signals.h"

#include <signal.h>

namespace od {

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_terminate = 0;
volatile std::sig_atomic_t g_resized = 0;

namespace {

void on_signal(int sig) {
  if (sig == SIGHUP) g_hangup = 1;
  else if (sig == SIGWINCH) g_resized = 1;
  else g_terminate = 1;
}

}  // namespace

void install_signal_handlers() {
  // Zeroed flags leave out SA_RESTART, so a signal can interrupt a blocking call with EINTR.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGWINCH, &sa, nullptr);
  // Writing to a closed pipe or socket then fails with EPIPE instead of killing the process.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace od
