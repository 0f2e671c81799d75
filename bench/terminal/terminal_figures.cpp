// Figures of the terminal console, printed and not judged:
//  - time from the program's start to its cleared screen,
//  - CPU seconds of a whole calibration (start to the report's prompt),
//  - how far each 10,000 ms wait strays from the clock: the gaps between the
//    countdown lines as they reach the terminal, and DelayMs itself timed
//    against CLOCK_MONOTONIC inside a process on the real host, beside the
//    naive way: a loop reading the clock until the same wait is over, with
//    the CPU each took.
// The program runs on a pseudo-terminal of ours, 80x25, with COLORTERM set.
// Beside the prose, "figure NAME VALUE" lines for scripts.
//
// Usage: terminal_figures PROGRAM [SPEED]
//   SPEED above 1 preloads libfaketime into PROGRAM at that speed; its clock
//   figures are then given in the program's own (sped-up) time, and the
//   DelayMs and busy-wait measurements are left out.
// Usage: terminal_figures PROGRAM starts N
//   Only start to the cleared screen, N times, in this environment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backends/desktop/desktop_host.h"
#include "platform/console.h"

namespace {

constexpr const char* kFaketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU seconds a running process has used so far (to the kernel's tick).
double CpuSoFar(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return 0;
  std::istringstream fields(text.substr(after_name + 2));
  std::string field;
  double ticks = 0;
  // state is field 3; utime and stime are 14 and 15
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Child {
  pid_t pid = -1;
  int master = -1;
  std::string seen;
};

// Runs argv with a new 80x25 pseudo-terminal as its controlling terminal;
// its standard output and error go to /dev/null.
Child SpawnOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Child child;
  child.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (child.master < 0 || grantpt(child.master) != 0 || unlockpt(child.master) != 0) {
    std::perror("pty");
    std::exit(1);
  }
  const std::string slave_name = ptsname(child.master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(child.master, TIOCSWINSZ, &size);
  child.pid = fork();
  if (child.pid == 0) {
    setsid();
    const int slave = open(slave_name.c_str(), O_RDWR);
    ioctl(slave, TIOCSCTTY, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(slave, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

// Reads what the children have written, for up to timeout_ms.
void Drain(std::vector<Child*> children, int timeout_ms) {
  std::vector<pollfd> fds;
  for (Child* c : children) fds.push_back({c->master, POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeout_ms) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
    char buffer[4096];
    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) children[i]->seen.append(buffer, static_cast<std::size_t>(n));
  }
}

double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The naive wait for comparison: the clock read in a loop until 10,000 ms
// are over, ten times; each wait, then the CPU all ten took.
int MeasureBusyWaits(const char* out_path) {
  std::ofstream out(out_path);
  out.precision(12);
  const double cpu = OwnCpuSeconds();
  for (int i = 0; i < 10; ++i) {
    const double start = NowMs();
    double now = start;
    while (now - start < 10000) now = NowMs();
    out << NowMs() - start << "\n";
  }
  out << "cpu " << OwnCpuSeconds() - cpu << "\n";
  return 0;
}

// Start to the cleared screen only, `runs` times; the median and the range.
int MeasureStarts(const std::string& program, int runs) {
  const std::string cleared = "\x1b[25;1H" + std::string(80, ' ');
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double start = NowMs();
    Child child = SpawnOnPty({program}, {"COLORTERM=truecolor"});
    while (child.seen.find(cleared) == std::string::npos && NowMs() < start + 10'000) Drain({&child}, 5);
    const bool seen = child.seen.find(cleared) != std::string::npos;
    const double at = NowMs();
    kill(child.pid, SIGTERM);
    waitpid(child.pid, nullptr, 0);
    close(child.master);
    if (seen) ms.push_back(at - start);
  }
  if (ms.empty()) {
    std::printf("the program never cleared its screen\n");
    return 1;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("start to cleared screen over %zu starts: median %.2f ms, %.2f-%.2f ms\n", ms.size(), ms[ms.size() / 2],
              ms.front(), ms.back());
  std::printf("figure start_median_ms %.2f\n", ms[ms.size() / 2]);
  std::printf("figure start_min_ms %.2f\nfigure start_max_ms %.2f\n", ms.front(), ms.back());
  return 0;
}

// The DelayMs measurement, inside a process on the real host.
int MeasureDelays(const char* out_path) {
  zodaruv::DesktopHost host;
  zodaruv::UseHost(host);
  zodaruv::StartConsole();
  zodaruv::ClearScreen();
  std::ofstream out(out_path);
  out.precision(12);
  for (int i = 0; i < 10; ++i) {
    const double start = NowMs();
    zodaruv::DelayMs(10000);
    out << NowMs() - start << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--delays") == 0) return MeasureDelays(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--busy-waits") == 0) return MeasureBusyWaits(argv[2]);
  if (argc == 4 && std::strcmp(argv[2], "starts") == 0) return MeasureStarts(argv[1], std::atoi(argv[3]));
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [SPEED]\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const double speed = argc > 2 ? std::atof(argv[2]) : 1.0;
  const bool faked = speed > 1.0;

  std::vector<std::string> env = {"COLORTERM=truecolor"};
  if (faked) {
    env.push_back(std::string("LD_PRELOAD=") + kFaketime);
    env.push_back("FAKETIME=+0 x" + std::string(argv[2]));
    env.push_back("FAKETIME_NO_CACHE=1");
  }

  char self[4096] = {};
  const ssize_t self_len = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string delays_path = "/tmp/terminal_figures_delays." + std::to_string(getpid());
  std::string busy_path = "/tmp/terminal_figures_busy." + std::to_string(getpid());
  Child delays, busy;
  if (!faked && self_len > 0) {
    delays = SpawnOnPty({self, "--delays", delays_path}, {"COLORTERM=truecolor"});
    busy = SpawnOnPty({self, "--busy-waits", busy_path}, {});
  }

  const double start = NowMs();
  Child calibration = SpawnOnPty({program}, env);

  // Markers in the program's output: the last row of the cleared screen,
  // then each countdown line and the prompt.
  const std::string cleared = "\x1b[25;1H" + std::string(80, ' ');
  std::vector<std::string> markers = {cleared};
  for (int n = 10; n >= 1; --n) markers.push_back("please  wait..." + std::to_string(n) + "\x1b[");
  markers.push_back("Press any key to continue...");
  std::vector<double> seen_at;
  double cpu_at_clear = 0;

  std::vector<Child*> watched = {&calibration};
  if (delays.pid > 0) watched.push_back(&delays);
  if (busy.pid > 0) watched.push_back(&busy);
  const double give_up = start + 200'000 / speed + 10'000;
  while (seen_at.size() < markers.size() && NowMs() < give_up) {
    Drain(watched, 5);
    while (seen_at.size() < markers.size() && calibration.seen.find(markers[seen_at.size()]) != std::string::npos) {
      seen_at.push_back(NowMs());
      if (seen_at.size() == 1) cpu_at_clear = CpuSoFar(calibration.pid);
    }
  }
  kill(calibration.pid, SIGTERM);
  rusage usage{};
  int status = 0;
  while (wait4(calibration.pid, &status, WNOHANG, &usage) == 0) Drain(watched, 5);

  std::printf("program: %s, %s\n", program.c_str(),
              faked ? ("clock sped up x" + std::string(argv[2]) + " by libfaketime").c_str() : "real clock");
  if (seen_at.size() < markers.size()) {
    std::printf("the run did not reach the report (%zu of %zu markers seen)\n", seen_at.size(), markers.size());
    return 1;
  }
  std::printf("start to cleared screen: %.2f ms\n", seen_at[0] - start);
  const char* unit = faked ? "ms of program time" : "ms";
  double worst_gap_error = 0;
  for (int i = 1; i <= 10; ++i) {
    const double gap = (seen_at[static_cast<std::size_t>(i)] - seen_at[static_cast<std::size_t>(i) - 1]) * speed;
    std::printf("countdown line %2d: %10.3f %s after the one before (error %+8.3f)\n", 11 - i, gap, unit, gap - 10000);
    if (std::abs(gap - 10000) > std::abs(worst_gap_error)) worst_gap_error = gap - 10000;
  }
  const double user = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
  const double system = usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  std::printf("CPU, start to the report's prompt: %.3f s (user %.3f, system %.3f) over %.1f s\n", user + system, user,
              system, (seen_at.back() - start) / 1000);
  std::printf("  of which before the cleared screen: %.2f s (to the kernel's %ld Hz tick)\n", cpu_at_clear,
              sysconf(_SC_CLK_TCK));
  std::printf("figure start_ms %.2f\n", seen_at[0] - start);
  std::printf("figure countdown_worst_error_ms %+.3f\n", worst_gap_error);
  std::printf("figure calibration_cpu_s %.3f\n", user + system);
  std::printf("figure calibration_wall_s %.1f\n", (seen_at.back() - start) / 1000);

  if (delays.pid > 0) {
    const double wait_until = NowMs() + 120'000;
    while (waitpid(delays.pid, &status, WNOHANG) == 0 && NowMs() < wait_until) Drain({&delays}, 50);
    std::ifstream in(delays_path);
    double ms = 0, worst = 0, sum = 0;
    int count = 0;
    for (int i = 1; in >> ms; ++i, ++count) {
      std::printf("DelayMs(10000) #%2d against CLOCK_MONOTONIC: %10.3f ms (error %+7.3f ms)\n", i, ms, ms - 10000);
      worst = std::max(worst, std::abs(ms - 10000));
      sum += ms - 10000;
    }
    std::remove(delays_path.c_str());
    if (count > 0)
      std::printf("figure delay_mean_error_ms %+.3f\nfigure delay_worst_error_ms %.3f\n", sum / count, worst);
  }
  if (busy.pid > 0) {
    const double wait_until = NowMs() + 120'000;
    while (waitpid(busy.pid, &status, WNOHANG) == 0 && NowMs() < wait_until) Drain({&busy}, 50);
    std::ifstream in(busy_path);
    std::string word;
    double worst = 0, sum = 0, cpu = -1;
    int count = 0;
    while (in >> word) {
      if (word == "cpu") {
        in >> cpu;
        continue;
      }
      const double ms = std::stod(word);
      worst = std::max(worst, std::abs(ms - 10000));
      sum += ms - 10000;
      ++count;
    }
    std::remove(busy_path.c_str());
    if (count > 0 && cpu >= 0) {
      std::printf(
          "busy-wait 10,000 ms x %d, the clock read in a loop: mean error %+.4f ms, worst %.4f ms, CPU %.3f s\n", count,
          sum / count, worst, cpu);
      std::printf("figure busy_wait_mean_error_ms %+.4f\nfigure busy_wait_worst_error_ms %.4f\n", sum / count, worst);
      std::printf("figure busy_wait_cpu_s %.3f\n", cpu);
    }
  }
  return 0;
}
