#include "platform/backends/terminal/terminal.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backends/terminal/key_decoder.h"
#include "platform/backends/terminal/last_resort.h"
#include "platform/backends/terminal/renderer.h"
#include "platform/backends/terminal/signals.h"
#include "platform/backends/terminal/stopped_time.h"
#include "platform/backends/terminal/tty.h"
#include "platform/backends/terminal/tty_watcher.h"
#include "platform/backends/terminal/typeahead.h"

namespace zodaruv {
namespace {

class TtyTerminal final : public Terminal {
 public:
  TtyTerminal(KeyBuffer& keys, int fd, int signal_fd)
      : keys_(keys),
        fd_(fd),
        signal_fd_(signal_fd),
        wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        size_(SizeOf(fd)),
        renderer_(size_.rows, size_.columns, ColourDepthFrom(std::getenv("COLORTERM"))) {
    tcgetattr(fd_, &cooked_);
    std::lock_guard lock(mutex_);
    EnterLocked();
  }

  ~TtyTerminal() override {
    Restore();
    close(wake_fd_);
    close(signal_fd_);
    close(fd_);
  }

  void StartInput() {
    input_ = std::thread([this] { InputLoop(); });
  }

  int Rows() const override { return size_.rows; }
  int Columns() const override { return size_.columns; }

  void Restore() override {
    if (input_.joinable()) {
      stopping_ = true;
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(wake_fd_, &one, sizeof one);
      input_.join();
    }
    std::lock_guard lock(mutex_);
    if (restored_) return;
    // Keys typed and never read go back for the shell, after those still in
    // the terminal's queue were taken, so that the order stays as typed.
    std::string unread = typeahead_.Unread(keys_.Waiting(KeyBuffer::Source::kTerminal));
    if (raw_) unread += ReadQueued(fd_);
    LeaveLocked();
    GiveBackToTerminal(fd_, unread);
    // What was written to standard error meanwhile, now the screen is the
    // user's; whatever the program says after it comes after.
    ReleaseStderr();
    restored_ = true;
  }

  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) override {
    std::lock_guard lock(mutex_);
    renderer_.PutCell(row, col, ch, attr);
  }
  void ScrollUp(std::uint8_t attr) override {
    std::lock_guard lock(mutex_);
    renderer_.ScrollUp(attr);
  }
  void Clear(std::uint8_t attr) override {
    std::lock_guard lock(mutex_);
    renderer_.Clear(attr);
  }
  void MoveCursor(int row, int col) override {
    std::lock_guard lock(mutex_);
    renderer_.MoveCursor(row, col);
  }
  void Bell() override {
    std::lock_guard lock(mutex_);
    renderer_.Bell();
  }
  void Flush() override {
    std::lock_guard lock(mutex_);
    if (raw_) WriteAll(fd_, renderer_.TakeOutput());
  }
  void BeforeFatalSignal(std::function<void()> hook) override {
    std::lock_guard lock(mutex_);
    before_fatal_ = std::move(hook);
  }

 private:
  // Both under mutex_, so that no output is cut in half by a mode change.
  void EnterLocked() {
    // Armed first: an end from here on gives the modes back.
    const termios raw = RawModes(cooked_);
    ArmLastResort(fd_, cooked_, raw, Renderer::RestoreSequence());
    tcsetattr(fd_, TCSANOW, &raw);
    renderer_.Begin();
    raw_ = true;
  }
  void LeaveLocked() {
    if (!raw_) return;
    renderer_.End();
    WriteAll(fd_, renderer_.TakeOutput());
    tcsetattr(fd_, TCSANOW, &cooked_);
    // Only now: an end meanwhile gives the modes back once more, harmlessly.
    DisarmLastResort();
    raw_ = false;
  }

  void InputLoop();
  void OnSignal(int sig);

  KeyBuffer& keys_;
  const int fd_;
  const int signal_fd_;
  const int wake_fd_;
  const TerminalSize size_;
  termios cooked_{};

  std::mutex mutex_;
  Renderer renderer_;
  bool raw_ = false;
  bool restored_ = false;
  std::function<void()> before_fatal_;

  // The input thread's own, and Restore's once it has ended.
  KeyDecoder decoder_;
  Typeahead typeahead_;

  std::thread input_;
  std::atomic<bool> stopping_{false};
};

void TtyTerminal::InputLoop() {
  pthread_setname_np(pthread_self(), "zodaruv-keys");
  KeyDecoder& decoder = decoder_;
  std::vector<TypedKeys> typed;
  pollfd fds[4] = {{fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}, {TimedWaitWakeFd(), POLLIN, 0}};
  auto esc_deadline = std::chrono::steady_clock::now();
  while (!stopping_) {
    int timeout = -1;
    if (decoder.Pending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(esc_deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    // While the program waits on the clock, a stop from outside is measured
    // from the last beat before it.
    const bool beating = TimedWaitGoing();
    if (beating && (timeout < 0 || timeout > kStopBeatMs)) timeout = kStopBeatMs;
    const auto before = std::chrono::steady_clock::now();
    const int ready = poll(fds, 4, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0 && decoder.Pending() && std::chrono::steady_clock::now() >= esc_deadline) {
      typeahead_.TimeoutElapsed(decoder, typed);
    }
    if (fds[3].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] const ssize_t n = read(fds[3].fd, &count, sizeof count);
    }
    if (fds[1].revents & POLLIN) {
      BeginCountingStop();
      signalfd_siginfo info{};
      while (read(signal_fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int sig = static_cast<int>(info.ssi_signo);
        if (sig == SIGCONT && beating) {
          const auto since = std::chrono::steady_clock::now() - before - std::chrono::milliseconds(kStopBeatMs) / 2;
          AddStopped(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
        }
        OnSignal(sig);
      }
      EndCountingStop();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char bytes[256];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n > 0) {
        typeahead_.Feed(decoder, std::string_view(bytes, static_cast<std::size_t>(n)), typed);
        esc_deadline = std::chrono::steady_clock::now() + kEscTimeout;
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // Hung up. The kernel tells only the session leader at once, and the
        // rest of the session once the leader exits; a leader that lives on
        // must not keep us running on a terminal that is gone. The same end
        // as a SIGHUP, unless that is ignored (nohup).
        fds[0].fd = -1;
        if (!IsIgnored(SIGHUP)) OnSignal(SIGHUP);
      }
    }
    for (TypedKeys& run : typed) {
      std::size_t accepted = 0;
      for (const Key& key : run.keys) accepted += keys_.Push(key, KeyBuffer::Source::kTerminal) ? 1 : 0;
      typeahead_.Delivered(std::move(run), accepted);
    }
    typed.clear();
  }
}

void TtyTerminal::OnSignal(int sig) {
  switch (sig) {
    case SIGINT: keys_.RaiseBreak(); return;
    case SIGTSTP: {
      std::lock_guard lock(mutex_);
      // Held from before the terminal is given back: if the shell continues
      // us meanwhile (fg typed quickly, or a SIGTTOU stop while giving the
      // modes back), its SIGCONT drops the held stop and we do not stop late.
      // The stop may come in LeaveLocked already, as SIGTTOU's.
      const auto stopped_at = std::chrono::steady_clock::now();
      RaiseHeld(SIGTSTP);
      LeaveLocked();
      ActOnHeld(SIGTSTP);
      AddStopped(
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - stopped_at).count());
      // Continued, or the stop was refused (orphaned process group).
      EnterLocked();
      renderer_.Repaint();
      WriteAll(fd_, renderer_.TakeOutput());
      DiscardPending(SIGCONT);
      return;
    }
    case SIGCONT: {
      // Stopped from outside (SIGSTOP): the shell may have changed the modes.
      std::lock_guard lock(mutex_);
      EnterLocked();
      renderer_.Repaint();
      WriteAll(fd_, renderer_.TakeOutput());
      return;
    }
    case SIGTERM:
    case SIGHUP:
    case SIGQUIT: {
      // The lock is kept to the end: no output can follow the restored modes.
      mutex_.lock();
      if (before_fatal_) before_fatal_();
      RaiseHeld(sig);
      LeaveLocked();
      ActOnHeld(sig);
      std::_Exit(128 + sig);  // the default action cannot fail to end us
    }
    default: return;  // SIGWINCH: the console keeps the size it started with
  }
}

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(KeyBuffer& keys) {
  const int fd = OpenControllingTerminal();
  int signal_fd = -1;
  try {
    InstallLastResort();
    signal_fd = BlockAndWatchSignals();
  } catch (...) {
    close(fd);
    throw;
  }
  auto terminal = std::make_unique<TtyTerminal>(keys, fd, signal_fd);
  terminal->StartInput();
  return terminal;
}

}  // namespace zodaruv
