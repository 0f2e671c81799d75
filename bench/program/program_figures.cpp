// Figures of the whole piano on a real X display and the real speaker (SDL's
// disk audio driver), printed, never judged: key press to the tone's start
// and to the blanked box on the screen, the notes' lengths in the audio over
// 50 notes, peak memory and live heap after 10,000 notes. Beside the prose,
// "figure NAME VALUE" lines for scripts.
// Run by figures.sh, which gives it a private Xvfb and the disk driver.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "bench/program/window_pixel.h"
#include "calibration/calibrate.h"
#include "piano/key_map.h"
#include "piano/note.h"
#include "piano/piano.h"
#include "platform/backends/desktop/desktop_host.h"
#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/heap.h"
#include "platform/key_buffer.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNotes = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The real host's window, waits and speaker, without a terminal; it notes
// when each tone is switched on and off.
class PianoHost : public DesktopHost {
 public:
  PianoHost() : DesktopHost({.terminal = false}) {}
  using DesktopHost::CloseSpeaker;
  void SetSpeaker(std::uint32_t divisor) override {
    if (recording) {
      std::lock_guard lock(mutex);
      (divisor ? tones_on : tones_off).push_back(Clock::now());
    }
    DesktopHost::SetSpeaker(divisor);
  }

  std::mutex mutex;
  bool recording = true;
  std::vector<Clock::time_point> tones_on, tones_off;
};

struct Press {
  Clock::time_point sent, blank_seen;
};

// Plays "k" kNotes times through the X server as a user would, and watches
// its box turn black on the screen; Esc at the end.
std::vector<Press> TypeAndWatch() {
  std::vector<Press> presses;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return presses;
  const Window root = DefaultRootWindow(display);
  const KeyEntry* k = FindKey('k');
  // The window lies at the screen's top-left, scaled twice (no window manager).
  const int px = 2 * (k->BoxX + 10), py = 2 * (k->BoxY + 10);
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  while (PixelAt(display, root, 2 * 320, 2 * 13) != 0xAAAAAA && Clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const KeyCode key_k = XKeysymToKeycode(display, XK_k);
  for (int i = 0; i < kNotes; ++i) {
    Press press;
    press.sent = Clock::now();
    XTestFakeKeyEvent(display, key_k, True, 0);
    XTestFakeKeyEvent(display, key_k, False, 0);
    XFlush(display);
    const auto stop = press.sent + std::chrono::milliseconds(150);
    while (PixelAt(display, root, px, py) != 0 && Clock::now() < stop) {
    }
    press.blank_seen = Clock::now();
    presses.push_back(press);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
  }
  const KeyCode key_esc = XKeysymToKeycode(display, XK_Escape);
  XTestFakeKeyEvent(display, key_esc, True, 0);
  XTestFakeKeyEvent(display, key_esc, False, 0);
  XFlush(display);
  XCloseDisplay(display);
  return presses;
}

// Prints the line, and with `figure` the median, min and max as figure lines.
void Summary(const char* what, std::vector<double> values, const char* unit, const char* figure = nullptr) {
  if (values.empty()) {
    std::printf("%-44s none measured\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  if (figure)
    std::printf("figure %s_median %.3f\nfigure %s_min %.3f\nfigure %s_max %.3f\n", figure, values[values.size() / 2],
                figure, values.front(), figure, values.back());
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  std::printf("%-44s median %.3f, mean %.3f, min %.3f, max %.3f %s (n=%zu)\n", what, values[values.size() / 2], mean,
              values.front(), values.back(), unit, values.size());
}

}  // namespace
}  // namespace zodaruv

int main(int argc, char** argv) {
  using namespace zodaruv;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DISK_AUDIO_FILE (as SDL_DISKAUDIOFILE)\n", argv[0]);
    return 2;
  }
  PianoHost host;
  UseHost(host);
  StartConsole();
  InitGraphLibrary();
  SpeedCoef = 1;

  std::vector<Press> presses;
  std::thread typist([&] { presses = TypeAndWatch(); });
  PlayPiano();
  typist.join();

  std::vector<double> to_tone, to_blank, waited;
  for (std::size_t i = 0; i < host.tones_on.size() && i < host.tones_off.size(); ++i)
    waited.push_back(Ms(host.tones_off[i] - host.tones_on[i]));
  for (std::size_t i = 0; i < presses.size() && i < host.tones_on.size(); ++i) {
    to_tone.push_back(Ms(host.tones_on[i] - presses[i].sent));
    to_blank.push_back(Ms(presses[i].blank_seen - presses[i].sent));
  }
  std::printf("notes played: %zu of %d\n", host.tones_on.size(), kNotes);
  Summary("key press to ToneOn (add the speaker latency)", to_tone, "ms", "key_to_tone_on_ms");
  Summary("key press to blanked box seen on the screen", to_blank, "ms", "key_to_box_seen_ms");
  Summary("ToneOn to ToneOff, as the program waited", waited, "ms", "waited_ms");

  // Ten thousand notes at a coefficient of 0: the heap must end where it began.
  std::int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, DriverPath);
  SpeedCoef = 0;
  host.recording = false;  // the figures' own records would grow the heap
  // Two rounds: what the first leaves behind once (buffers growing to their
  // size) the second must not add to.
  for (int round = 1; round <= 2; ++round) {
    const std::size_t blocks_before = host.LiveBlocks();
    const std::size_t bytes_before = mallinfo2().uordblks;
    for (int i = 0; i < 10000; ++i) PlayNote(650, 515, 278);
    const std::size_t blocks_after = host.LiveBlocks();
    const std::size_t bytes_after = mallinfo2().uordblks;
    const long long grown = static_cast<long long>(bytes_after) - static_cast<long long>(bytes_before);
    std::printf("round %d of 10,000 notes: live heap blocks %zu -> %zu, heap bytes in use %zu -> %zu (%+lld)\n", round,
                blocks_before, blocks_after, bytes_before, bytes_after, grown);
    std::printf("figure heap_round%d_blocks_grown %lld\nfigure heap_round%d_bytes_grown %lld\n", round,
                static_cast<long long>(blocks_after) - static_cast<long long>(blocks_before), round, grown);
  }
  CloseGraph();
  host.CloseSpeaker();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\nfigure peak_rss_mb %.1f\n", usage.ru_maxrss / 1024.0,
              usage.ru_maxrss / 1024.0);

  try {
    const auto samples = ReadRawSamples(argv[1], "f32");
    std::vector<double> lengths, spacing;
    const auto tones = FindTones(samples, 48000);
    for (std::size_t i = 0; i < tones.size(); ++i) {
      if (tones[i].length < 48000 * 0.1) continue;  // the 10,000 zero-length notes leave no tone
      lengths.push_back(tones[i].length / 48.0);
      if (i > 0) spacing.push_back((tones[i].onset - tones[i - 1].onset) / 48.0);
    }
    Summary("note length in the audio", lengths, "ms", "note_length_ms");
    std::vector<double> error;
    for (double ms : lengths) error.push_back((ms - 200.0) * 48.0);
    Summary("note length error in the audio", error, "samples");
    std::printf("figure notes_in_audio %zu\nfigure notes_played %zu\n", lengths.size(), waited.size());
    // Each note against the program's own wait for it, stamped before each Set.
    if (lengths.size() == waited.size()) {
      double worst = 0;
      for (std::size_t i = 0; i < lengths.size(); ++i) worst = std::max(worst, std::abs(lengths[i] - waited[i]) * 48.0);
      std::printf("note length against the program's wait, worst of %zu: %.2f samples\n", lengths.size(), worst);
      std::printf("figure note_length_vs_wait_worst_samples %.2f\n", worst);
    }
  } catch (const std::exception& e) {
    std::printf("audio: %s\n", e.what());
  }
  return 0;
}
