#include "platform/backends/sdl_window/x11_server_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

namespace zodaruv {
namespace {

// The display number of a local display name: ":N", ":N.S", "unix:N"; none
// for a TCP host or anything else.
std::optional<int> LocalDisplayNumber(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = name.substr(0, colon);
  if (!host.empty() && host != "unix") return std::nullopt;
  std::string_view rest = name.substr(colon + 1);
  int number = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 6; ++digits)
    number = number * 10 + (rest[digits] - '0');
  if (digits == 0 || (digits < rest.size() && rest[digits] != '.')) return std::nullopt;
  return number;
}

// Connected to the server's socket, or -1 with errno set: the abstract name
// first, as the server listens on both, then the file.
int ConnectLocal(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  int last_error = ECONNREFUSED;
  for (const bool abstract : {true, false}) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    last_error = errno;
    close(fd);
  }
  errno = last_error;
  return -1;
}

}  // namespace

X11ServerState ProbeX11Server(std::string_view display_name, std::chrono::milliseconds patience) {
  const std::optional<int> number = LocalDisplayNumber(display_name);
  if (!number) return X11ServerState::kUnknown;
  const int fd = ConnectLocal(*number);
  if (fd < 0) return errno == ECONNREFUSED || errno == ENOENT ? X11ServerState::kGone : X11ServerState::kUnknown;
  // The connection setup with no authorisation: little-endian, protocol
  // 11.0. Any reply at all, refusal included, comes from a live server.
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  X11ServerState state = X11ServerState::kUnknown;
  if (send(fd, setup, sizeof setup, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof setup)) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(patience.count())) > 0) {
      unsigned char first = 0;
      const ssize_t n = recv(fd, &first, 1, 0);
      state = n == 1 ? X11ServerState::kAnswers : X11ServerState::kGone;
    }
  }
  close(fd);
  return state;
}

}  // namespace zodaruv
