// Signals become flags the kernel reads: SIGHUP is a lost carrier, SIGTERM
// and SIGINT a request to end, SIGWINCH a resized console. SIGPIPE is
// ignored: a failed write marks its line gone instead.
#pragma once

#include <csignal>

namespace od {

extern volatile std::sig_atomic_t g_hangup;
extern volatile std::sig_atomic_t g_terminate;
extern volatile std::sig_atomic_t g_resized;

void install_signal_handlers();

}  // namespace od
