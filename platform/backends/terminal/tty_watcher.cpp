#include "platform/backends/terminal/tty_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zodaruv {
namespace {

// The program's end of the socket; -1 with no watcher. A socket rather than
// a pipe: a send to a watcher that has gone raises no SIGPIPE.
int watcher_socket = -1;

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Everything but the terminal and the socket is closed, so that the watcher
// holds nothing open that someone waits to see closed.
void CloseAllBut(int a, int b) {
  if (a > b) std::swap(a, b);
  const int devnull = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd)
    if (fd != a && fd != b && devnull >= 0) dup2(devnull, fd);
  if (devnull > 2 && devnull != a && devnull != b) close(devnull);
  if (a > 3) close_range(3, static_cast<unsigned>(a) - 1, 0);
  if (b > a + 1) close_range(static_cast<unsigned>(a) + 1, static_cast<unsigned>(b) - 1, 0);
  close_range(static_cast<unsigned>(b) + 1, ~0U, 0);
}

// Only async-signal-safe calls: the program may already have threads.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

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
  CloseAllBut(socket, fd);
  bool armed = false;
  for (;;) {
    char states[64];
    const ssize_t n = read(socket, states, sizeof states);
    if (n > 0) {
      armed = states[n - 1] == 'A';
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // the program has ended: its end of the socket closed with it
  }
  if (armed) {
    WriteAll(fd, bytes, size);
    termios now{};
    if (tcgetattr(fd, &now) == 0 && SameModes(now, raw)) tcsetattr(fd, TCSANOW, &modes);
  }
  _exit(0);
}

}  // namespace

void StartTtyWatcher(int fd, const termios& modes, const termios& raw, std::string_view bytes) {
  if (watcher_socket >= 0) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    Watch(ends[1], fd, modes, raw, bytes.data(), bytes.size());
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return;
  }
  watcher_socket = ends[0];
}

void TellTtyWatcher(bool armed) {
  if (watcher_socket < 0) return;
  const char state = armed ? 'A' : 'D';
  // A full socket means a watcher that has stopped reading: nothing to wait for.
  while (send(watcher_socket, &state, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
  }
}

}  // namespace zodaruv
