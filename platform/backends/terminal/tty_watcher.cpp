#include "platform/backends/terminal/tty_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/backends/terminal/write_all.h"

namespace zodaruv {
namespace {

// The program's end of the socket; -1 with no watcher. A socket rather than
// a pipe: a send to a watcher that has gone raises no SIGPIPE.
int watcher_socket = -1;
// Standard error as it was while fd 2 is the pipe; -1 when it is not.
std::atomic<int> saved_stderr{-1};

// The program's messages to the watcher, one byte each.
constexpr char kArmed = 'A';
constexpr char kDisarmed = 'D';
constexpr char kWriteOut = 'W';  // answered with kWrittenOut
constexpr char kWrittenOut = 'w';

// Everything but `keep` (ascending, -1s first) goes, and 0 to 2 become
// /dev/null, so that the watcher holds nothing open that someone waits to
// see closed.
void CloseAllBut(std::array<int, 4> keep) {
  std::sort(keep.begin(), keep.end());
  const auto kept = [&keep](int fd) { return std::find(keep.begin(), keep.end(), fd) != keep.end(); };
  const int devnull = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd)
    if (!kept(fd) && devnull >= 0) dup2(devnull, fd);
  if (devnull > 2 && !kept(devnull)) close(devnull);
  unsigned from = 3;
  for (const int fd : keep) {
    if (fd < static_cast<int>(from)) continue;
    if (static_cast<unsigned>(fd) > from) close_range(from, static_cast<unsigned>(fd) - 1, 0);
    from = static_cast<unsigned>(fd) + 1;
  }
  close_range(from, ~0U, 0);
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// What the watcher caught on standard error, kept in the order written. Past
// its size the rest is counted and said, never waited for.
struct Caught {
  int pipe = -1;  // the read end, non-blocking; -1 when nothing is caught
  int out = -1;   // standard error as it was
  char bytes[256 * 1024];
  std::size_t size = 0;
  unsigned long long dropped = 0;

  void Drain() {
    if (pipe < 0) return;
    for (;;) {
      char scratch[4096];
      char* into = size < sizeof bytes ? bytes + size : scratch;
      const std::size_t room = size < sizeof bytes ? sizeof bytes - size : sizeof scratch;
      const ssize_t n = read(pipe, into, room);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      if (into == scratch)
        dropped += static_cast<unsigned long long>(n);
      else
        size += static_cast<std::size_t>(n);
    }
  }

  void WriteOut() {
    Drain();
    if (out < 0) return;
    WriteAllSafely(out, bytes, size);
    size = 0;
    if (dropped > 0) {
      char note[96] = "zodaruv: standard error while on the terminal: ";
      std::size_t at = std::strlen(note);
      char digits[24];
      std::size_t d = 0;
      for (unsigned long long v = dropped; v > 0 || d == 0; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
      while (d > 0) note[at++] = digits[--d];
      const char tail[] = " bytes more were dropped\n";
      std::memcpy(note + at, tail, sizeof tail - 1);
      WriteAllSafely(out, note, at + sizeof tail - 1);
      dropped = 0;
    }
  }
};

Caught caught;

// Only async-signal-safe calls and no allocation: the program may already
// have threads.
[[noreturn]] void Watch(int socket, int fd, const termios& modes, const termios& raw, const char* bytes,
                        std::size_t size) {
  prctl(PR_SET_NAME, "zodaruv-tty");
  // The terminal's signals go to the whole foreground group, this process
  // with it; it ends when the program does, whichever way. A tcsetattr from
  // the background (the shell has the terminal again) would stop it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGPIPE, SIGWINCH, SIGCONT})
    sigaction(sig, &ignore, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  CloseAllBut({socket, fd, caught.pipe, caught.out});
  bool armed = false;
  bool writers = caught.pipe >= 0;  // once none is left the pipe only says so
  for (;;) {
    pollfd ready[2] = {{socket, POLLIN, 0}, {caught.pipe, POLLIN, 0}};
    if (poll(ready, writers ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready[1].revents & POLLIN) caught.Drain();
    if (ready[1].revents & (POLLHUP | POLLERR)) writers = false;
    if (!(ready[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char said[64];
    const ssize_t n = read(socket, said, sizeof said);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program has ended: its end of the socket closed with it
    for (ssize_t i = 0; i < n; ++i) {
      if (said[i] == kArmed) armed = true;
      if (said[i] == kDisarmed) armed = false;
      if (said[i] == kWriteOut) {
        caught.WriteOut();
        const char done = kWrittenOut;
        while (send(socket, &done, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
        }
      }
    }
  }
  if (armed) {
    WriteAllSafely(fd, bytes, size);
    termios now{};
    if (tcgetattr(fd, &now) == 0 && SameModes(now, raw)) tcsetattr(fd, TCSANOW, &modes);
  }
  caught.WriteOut();
  _exit(0);
}

// Standard error is the console's own terminal, the controlling one (the
// console's descriptor is /dev/tty's, which names no device of its own):
// what reaches it would land on the picture.
bool StderrIsTheTerminal() {
  const pid_t session = tcgetsid(2);
  return session >= 0 && session == getsid(0);
}

// A pipe for fd 2, which the watcher will drain; false when there is none.
bool PrepareCatch(int& write_end) {
  if (!StderrIsTheTerminal()) return false;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Room for a burst while the watcher is not scheduled; the default is 64 KiB.
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  const int out = fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (out < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  caught.pipe = ends[0];
  caught.out = out;
  write_end = ends[1];
  return true;
}

}  // namespace

void StartTtyWatcher(int fd, const termios& modes, const termios& raw, std::string_view bytes) {
  if (watcher_socket >= 0) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  int write_end = -1;
  const bool catching = PrepareCatch(write_end);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    Watch(ends[1], fd, modes, raw, bytes.data(), bytes.size());
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    if (catching) {
      close(write_end);
      close(caught.pipe);
      close(caught.out);
    }
    return;
  }
  watcher_socket = ends[0];
  if (catching) {
    // The read end stays open here too, unread: with the watcher gone a
    // write then fails when the pipe is full, rather than raising SIGPIPE.
    saved_stderr.store(caught.out, std::memory_order_release);
    dup2(write_end, 2);
    close(write_end);
  }
}

void TellTtyWatcher(bool armed) {
  if (watcher_socket < 0) return;
  const char state = armed ? kArmed : kDisarmed;
  // A full socket means a watcher that has stopped reading: nothing to wait for.
  while (send(watcher_socket, &state, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
  }
}

void ReleaseStderrSafely() {
  const int out = saved_stderr.exchange(-1, std::memory_order_acq_rel);
  if (out >= 0) dup2(out, 2);
}

void ReleaseStderr() {
  const int out = saved_stderr.exchange(-1, std::memory_order_acq_rel);
  if (out < 0) return;
  dup2(out, 2);
  close(out);
  const char ask = kWriteOut;
  if (send(watcher_socket, &ask, 1, MSG_NOSIGNAL) != 1) return;
  // Its answer comes after whatever states it still had to read.
  constexpr int kPatienceMs = 1000;
  pollfd answer{watcher_socket, POLLIN, 0};
  while (poll(&answer, 1, kPatienceMs) == 1) {
    char said;
    if (recv(watcher_socket, &said, 1, 0) != 1 || said == kWrittenOut) return;
  }
}

}  // namespace zodaruv
