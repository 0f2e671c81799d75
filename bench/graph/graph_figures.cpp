// Figures of the graphics screen on a real X display, printed, never
// judged: InitGraph to the first presented frame, a key press to its
// blanked box on the window, CPU while waiting for a key, peak memory.
// Beside the prose, "figure NAME VALUE" lines for scripts.
// Run by figures.sh, which gives it a private Xvfb.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "calibration/calibrate.h"
#include "piano/key_map.h"
#include "piano/note.h"
#include "piano/piano.h"
#include "platform/backends/desktop/desktop_host.h"
#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/key_buffer.h"

extern char** environ;

namespace zodaruv {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The real host's window and waits; notes note when their blanked box is
// on the screen.
class WindowHost : public DesktopHost {
 public:
  WindowHost() : DesktopHost({.terminal = false, .speaker = false}) {}
  void Sleep(std::uint32_t ms) override {
    Present();
    last_sleep_presented = Clock::now();
    DesktopHost::Sleep(ms);
  }

  Clock::time_point last_sleep_presented;
};

void Open() {
  std::int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, DriverPath);
}

// Prints the line and gives the median.
double Summary(const char* what, std::vector<double> ms) {
  if (ms.empty()) {
    std::printf("%-46s none measured\n", what);
    return NAN;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-46s median %7.2f ms  min %7.2f  max %7.2f  (%zu runs)\n", what, ms[ms.size() / 2], ms.front(),
              ms.back(), ms.size());
  return ms[ms.size() / 2];
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int Run() {
  WindowHost host;
  UseHost(host);
  StartConsole();
  InitGraphLibrary();

  // InitGraph opens the window and presents the cleared picture before it returns.
  std::vector<double> open_ms;
  for (int i = 0; i < 6; ++i) {
    const auto t0 = Clock::now();
    Open();
    open_ms.push_back(Ms(Clock::now() - t0));
    if (GraphResult() != grOk) {
      std::printf("no graphics screen: is DISPLAY an X server?\n");
      return 1;
    }
    if (i == 0) std::printf("InitGraph to first presented frame, first     %7.2f ms\n", open_ms[0]);
    if (i < 5) CloseGraph();
  }
  const double first_open = open_ms[0];
  open_ms.erase(open_ms.begin());
  const double open_again = Summary("InitGraph to first presented frame, again", open_ms);

  // A real key press (XTEST through xdotool) to the blanked box presented.
  DrawPianoPicture();
  SpeedCoef = 0.25;  // 50 ms notes
  std::vector<double> total, key_to_box, spawn_to_key;
  const KeyEntry* a = FindKey('a');
  for (int i = 0; i < 15; ++i) {
    char arg0[] = "xdotool", arg1[] = "key", arg2[] = "a";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t pid = 0;
    const auto t0 = Clock::now();
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv, environ) != 0) {
      std::printf("xdotool not found\n");
      return 1;
    }
    const std::uint8_t code = ReadChar();
    const auto t1 = Clock::now();
    if (code == 'a') PlayNote(a->Frequency, a->BoxX, a->BoxY);
    waitpid(pid, nullptr, 0);
    if (code != 'a') continue;
    spawn_to_key.push_back(Ms(t1 - t0));
    key_to_box.push_back(Ms(host.last_sleep_presented - t1));
    total.push_back(Ms(host.last_sleep_presented - t0));
  }
  Summary("xdotool started to key read", spawn_to_key);
  const double box = Summary("key read to blanked box presented", key_to_box);
  Summary("xdotool started to blanked box presented", total);

  // Waiting for a key with the window open: a key comes from another thread.
  constexpr auto kWait = std::chrono::seconds(10);
  std::thread typist([&] {
    std::this_thread::sleep_for(kWait);
    host.Keys().Push(CharKey('z'));
  });
  const double cpu0 = CpuSeconds();
  const auto w0 = Clock::now();
  ReadChar();
  const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
  const double cpu = CpuSeconds() - cpu0;
  typist.join();
  std::printf("CPU while waiting for a key, window open       %7.3f %% of a core (%.3f s CPU in %.1f s)\n",
              100 * cpu / wall, cpu, wall);

  CloseGraph();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory, this process             %7.1f MB\n", usage.ru_maxrss / 1024.0);
  std::printf("figure first_frame_ms %.2f\nfigure first_frame_again_median_ms %.2f\n", first_open, open_again);
  std::printf("figure key_read_to_box_median_ms %.2f\n", box);
  std::printf("figure window_wait_cpu_percent %.3f\n", 100 * cpu / wall);
  std::printf("figure peak_rss_mb %.1f\n", usage.ru_maxrss / 1024.0);
  return 0;
}

}  // namespace
}  // namespace zodaruv

int main() { return zodaruv::Run(); }
