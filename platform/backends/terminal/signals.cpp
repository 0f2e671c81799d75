/*
 * Signal handling by blocking: signals are held pending, then read from a signalfd, acted on at a
 * chosen moment or thrown away. RaiseHeld, ActOnHeld and DiscardPending therefore count on the
 * signal being blocked in the calling thread.
 */
#include "platform/backends/terminal/signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <time.h>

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

void RaiseHeld(int sig) { raise(sig); }

void ActOnHeld(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  sigaction(sig, &action, &previous);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  // A pending signal is delivered before this call returns, so the default action must be in place
  // by now, and the earlier one comes back only after the signal is blocked again.
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  pthread_sigmask(SIG_BLOCK, &one, nullptr);
  sigaction(sig, &previous, nullptr);
}

bool IsIgnored(int sig) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

void DiscardPending(int sig) {
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  const timespec now{0, 0};
  // The zero timeout makes this a poll: with nothing pending it fails at once and the loop ends.
  while (sigtimedwait(&one, nullptr, &now) == sig) {
  }
}

}  // namespace zodaruv
