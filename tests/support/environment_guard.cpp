// Preloaded into the program by a test: notes every call that sets the
// environment (setenv, putenv, unsetenv, clearenv) once the process has more
// than one thread, whoever makes it (our code or a library's), in the file
// ZODARUV_ENVIRONMENT_LOG names (after a first line, "loaded"), then lets the
// call go on. Such a call may
// move the environment's table while another thread reads it.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int log_fd = -1;

[[gnu::constructor]] void OpenLog() {
  // Read before any thread can start.
  if (const char* path = std::getenv("ZODARUV_ENVIRONMENT_LOG"))
    log_fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // So that a guard that was never loaded cannot pass for one that saw nothing.
  constexpr char kLoaded[] = "loaded\n";
  if (log_fd >= 0) [[maybe_unused]]
    const ssize_t written = write(log_fd, kLoaded, sizeof kLoaded - 1);
}

int Threads() {
  int n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks))
      if (task->d_name[0] != '.') ++n;
    closedir(tasks);
  }
  return n;
}

void Note(const char* call, const char* name) {
  if (log_fd < 0) return;
  const int threads = Threads();
  if (threads <= 1) return;
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%s(%.200s) with %d threads\n", call, name ? name : "", threads);
  if (n > 0) [[maybe_unused]]
    const ssize_t written = write(log_fd, line, static_cast<std::size_t>(n));
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) {
  Note("setenv", name);
  return Next<int (*)(const char*, const char*, int)>("setenv")(name, value, overwrite);
}

int unsetenv(const char* name) {
  Note("unsetenv", name);
  return Next<int (*)(const char*)>("unsetenv")(name);
}

int putenv(char* assignment) {
  Note("putenv", assignment);
  return Next<int (*)(char*)>("putenv")(assignment);
}

int clearenv() {
  Note("clearenv", "");
  return Next<int (*)()>("clearenv")();
}
}
