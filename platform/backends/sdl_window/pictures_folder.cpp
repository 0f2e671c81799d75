#include "platform/backends/sdl_window/pictures_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

extern char** environ;

namespace zodaruv {
namespace {

bool IsFolder(const std::filesystem::path& path) {
  std::error_code error;
  return path.is_absolute() && std::filesystem::is_directory(path, error);
}

// What `xdg-user-dir PICTURES` prints, run with no shell and a fixed
// argument list, its output bounded in size and time; none if it fails.
std::optional<std::string> AskXdgUserDir() {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Signals the program holds back or catches are the child's own again.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  char program[] = "xdg-user-dir";
  char which[] = "PICTURES";
  char* argv[] = {program, which, nullptr};
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  // A path and its new line; anything longer is not one folder's name.
  constexpr std::size_t kMost = 4096;
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  bool complete = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[512];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) {
      complete = n == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMost) break;
  }
  close(out[0]);
  if (!complete) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.size() > kMost) return std::nullopt;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.empty() || text.find('\n') != std::string::npos || text.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

}  // namespace

std::filesystem::path PicturesFolder() {
  const char* home = std::getenv("HOME");
  const std::filesystem::path home_path = home && *home ? std::filesystem::path(home) : std::filesystem::path();
  // xdg-user-dir answers the home folder itself for a pictures folder that
  // was never set up: then the usual name is tried.
  if (const std::optional<std::string> answer = AskXdgUserDir()) {
    const std::filesystem::path path(*answer);
    std::error_code error;
    if (IsFolder(path) && !(IsFolder(home_path) && std::filesystem::equivalent(path, home_path, error))) return path;
  }
  if (!home_path.empty() && IsFolder(home_path / "Pictures")) return home_path / "Pictures";
  std::error_code error;
  std::filesystem::path here = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : here;
}

}  // namespace zodaruv
