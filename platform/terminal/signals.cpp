#include "platform/terminal/signals.h"

#include <pthread.h>
#include <sys/signalfd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zodaruv {

sigset_t TerminalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, sig);
  return set;
}

int BlockAndWatchSignals() {
  const sigset_t set = TerminalSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) throw std::runtime_error(std::string("signalfd: ") + std::strerror(errno));
  return fd;
}

void TakeDefaultAction(int sig) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction previous{};
  sigaction(sig, &action, &previous);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  // Raised at this thread, pending until unblocked here: the default action
  // happens inside the unblock.
  raise(sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  // Only a stop comes back here (or a stop discarded because the process
  // group is orphaned).
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
  sigaction(sig, &previous, nullptr);
}

}  // namespace zodaruv
