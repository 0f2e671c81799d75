/*
 * Blocks the ending signals that are not ignored and reads them from a signalfd on one thread,
 * which also polls an eventfd that tells it to stop. An interrupt becomes a break in the key
 * buffer and the loop goes on; any other watched signal runs the hook and ends the process. The
 * mutex keeps the hook from being replaced while it runs.
 */
#include "platform/backends/terminal/signal_thread.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/backends/terminal/signals.h"

namespace zodaruv {

struct SignalThread::State {
  KeyBuffer& keys;
  sigset_t watched;
  sigset_t previous_mask;
  int signal_fd = -1;
  int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::mutex mutex;
  std::function<void()> hook;
  std::thread thread;

  explicit State(KeyBuffer& k) : keys(k) {
    sigemptyset(&watched);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      if (!IsIgnored(sig)) sigaddset(&watched, sig);  // nohup's choice stands
    pthread_sigmask(SIG_BLOCK, &watched, &previous_mask);
    signal_fd = signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
  }

  void Loop() {
    pthread_setname_np(pthread_self(), "zodaruv-signals");
    pollfd fds[2] = {{signal_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) continue;
      // Looked at before the signals: one that arrives together with the request to stop is left
      // pending for the destructor's mask change.
      if (fds[1].revents & POLLIN) return;
      signalfd_siginfo info{};
      while (read(signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        if (sig == SIGINT) {
          keys.RaiseBreak();
          continue;
        }
        // Kept to the end: no new hook can come between it and the end.
        mutex.lock();
        if (hook) hook();
        // Reading the signalfd consumed the signal, so it is raised again; blocked in this thread,
        // it waits until ActOnHeld lets it through.
        RaiseHeld(sig);
        ActOnHeld(sig);
        std::_Exit(128 + sig);  // the default action cannot fail to end us
      }
    }
  }
};

SignalThread::SignalThread(KeyBuffer& keys) : state_(std::make_unique<State>(keys)) {
  if (state_->signal_fd >= 0) state_->thread = std::thread([state = state_.get()] { state->Loop(); });
}

SignalThread::~SignalThread() {
  if (state_->thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(state_->wake_fd, &one, sizeof one);
    state_->thread.join();
  }
  if (state_->signal_fd >= 0) close(state_->signal_fd);
  close(state_->wake_fd);
  // Last, since a signal still pending may act as soon as its block is lifted.
  pthread_sigmask(SIG_SETMASK, &state_->previous_mask, nullptr);
}

void SignalThread::BeforeFatalSignal(std::function<void()> hook) {
  std::lock_guard lock(state_->mutex);
  state_->hook = std::move(hook);
}

}  // namespace zodaruv
