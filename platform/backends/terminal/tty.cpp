#include "platform/backends/terminal/tty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/backends/terminal/terminal.h"

namespace zodaruv {

int OpenControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw NoTerminal(std::string("no controlling terminal (/dev/tty: ") + std::strerror(errno) + ")");
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    const int error = errno;
    close(fd);
    throw NoTerminal(std::string("/dev/tty is not a terminal: ") + std::strerror(error));
  }
  return fd;
}

TerminalSize SizeOf(int fd) {
  TerminalSize size;
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
  }
  return size;
}

termios RawModes(const termios& cooked) {
  termios raw = cooked;
  // No CR/NL translation, no flow control (Ctrl+S and Ctrl+Q are keys), no
  // parity stripping.
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK);
  // ISIG stays; NOFLSH keeps a Ctrl+C from discarding output half-way
  // through an escape sequence.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= NOFLSH;
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;  // hung up: nothing left to show it on
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zodaruv
