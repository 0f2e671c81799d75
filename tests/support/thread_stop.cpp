// thread_stop TID MS [AFTER_MS]
//
// Stops one thread for MS milliseconds, AFTER_MS from now, while the other
// threads of its process run on: a sound server's main loop starved by a
// loaded machine, its real-time thread still playing what it holds.
// Stopping the process (SIGSTOP) would stop that thread too. Prints how
// long the thread was stopped. Needs leave to trace it (root, or
// kernel.yama.ptrace_scope 0): exit status 77 without it, 2 for bad
// arguments.
#include <sys/ptrace.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s TID MS [AFTER_MS]\n", argv[0]);
    return 2;
  }
  const pid_t tid = static_cast<pid_t>(std::atol(argv[1]));
  const long stop_ms = std::atol(argv[2]);
  const long after_ms = argc == 4 ? std::atol(argv[3]) : 0;
  if (tid <= 0 || stop_ms <= 0 || after_ms < 0) return 2;
  if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) {
    std::perror("thread_stop");
    return errno == EPERM ? 77 : 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
  const auto from = std::chrono::steady_clock::now();
  int status = 0;
  if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0 || waitpid(tid, &status, __WALL) != tid) {
    std::perror("thread_stop");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(stop_ms));
  // Detaching lets it run on; the stop left no signal pending.
  ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
  const std::chrono::duration<double, std::milli> stopped = std::chrono::steady_clock::now() - from;
  std::printf("%.1f\n", stopped.count());
  return 0;
}
