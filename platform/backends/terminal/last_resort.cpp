#include "platform/backends/terminal/last_resort.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backends/terminal/signals.h"
#include "platform/backends/terminal/tty_watcher.h"
#include "platform/backends/terminal/write_all.h"

namespace zodaruv {
namespace {

// Written while disarmed, read by a handler once armed: the flag orders them.
int restore_fd = -1;
termios restore_modes{};
char restore_bytes[512];
std::size_t restore_size = 0;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A stack overflow's SIGSEGV needs a stack of its own to be handled on.
alignas(16) char alternate_stack[64 * 1024];

// What each signal did before (the default, or a handler someone else put
// there, such as a sanitizer's), put back once the terminal is.
struct sigaction previous[NSIG];

void OnFatalSignal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  RunLastResort();
  // The signal is then taken as it would have been without us: by default
  // it ends the process with the status a parent expects (and a core where
  // one is due). A fault comes back by itself when its instruction runs
  // again; any other signal is raised again.
  sigaction(sig, &previous[sig], nullptr);
  const bool fault = info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (!fault) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
  }
  errno = saved_errno;
}

void AtExit() { RunLastResort(); }

}  // namespace

void InstallLastResort() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);

  const sigset_t answered = TerminalSignals();
  auto catch_signal = [&answered](int sig) {
    if (sigismember(&answered, sig) == 1) return;
    if (sigaction(sig, nullptr, &previous[sig]) != 0) return;
    if (!(previous[sig].sa_flags & SA_SIGINFO) && previous[sig].sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigaction(sig, &action, nullptr);
  };
  // Every signal whose default is to end the process; SIGKILL and SIGSTOP
  // cannot be caught, SIGCHLD, SIGURG and SIGWINCH end nothing.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2,
                  SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO, SIGPWR})
    catch_signal(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) catch_signal(sig);
  std::atexit(AtExit);
  std::at_quick_exit(AtExit);
}

void ArmLastResort(int fd, const termios& modes, const termios& raw, std::string_view bytes) {
  if (!armed.load(std::memory_order_acquire)) {
    restore_fd = fd;
    restore_modes = modes;
    restore_size = std::min(bytes.size(), sizeof restore_bytes);
    std::memcpy(restore_bytes, bytes.data(), restore_size);
    // What no handler here sees, another process does.
    StartTtyWatcher(restore_fd, restore_modes, raw, std::string_view(restore_bytes, restore_size));
  }
  armed.store(true, std::memory_order_release);
  TellTtyWatcher(true);
}

void DisarmLastResort() {
  armed.store(false, std::memory_order_release);
  TellTtyWatcher(false);
}

void RunLastResort() {
  // Once: a second fault while giving the terminal back must not loop.
  if (!armed.exchange(false, std::memory_order_acq_rel)) return;
  WriteAllSafely(restore_fd, restore_bytes, restore_size);
  tcsetattr(restore_fd, TCSANOW, &restore_modes);
  // Only now: an end meanwhile has the watcher give it back again, harmlessly.
  TellTtyWatcher(false);
  // A sanitizer's report, after this, reaches the terminal.
  ReleaseStderrSafely();
}

}  // namespace zodaruv
