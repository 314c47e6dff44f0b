// A thread of the store's own that takes no signal: the program's handlers
// run on its own threads, as they would without the store's.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace xtable {

template <class Work>
std::thread quiet_thread(Work&& work) {
  sigset_t all, was;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &was);  // the new thread inherits the mask
  std::thread t(std::forward<Work>(work));
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  return t;
}

}  // namespace xtable
