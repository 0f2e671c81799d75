// Figures of the whole path from a key to its sound, printed, never judged:
// the program's own piano loop (PlayPiano) on the desktop host's window and
// speaker, keys pressed through XTEST from inside this process, the sound
// found where it is heard. Prints "name value" lines.
//
//   piano_sound_figures ours|naive NOTES COEF PERIOD_MS
//   piano_sound_figures disk NOTES COEF PERIOD_MS FILE
//
// ours: the speaker as the program has it; the default sink's monitor is
// recorded (a running sound server is needed) and each key press's stamp is
// set against its note's first loud sample there: key to sound, min, median,
// max, deviation. naive: the same with the naive speaker (SDL's default
// buffer, a plain square wave switched at the start of a buffer). disk: the
// speaker on SDL's disk driver writing FILE (SDL_DISKAUDIOFILE), read back
// afterwards; the disk driver's time is not the host's, so no key to sound.
// All three count the notes cut by silence (or missing) and those of the
// wrong length: a note's length in the sound must lie within the stamps
// taken around its two speaker changes, to a sample. COEF is the program's speed coefficient
// (1: notes of 200 ms); a key goes every PERIOD_MS.
// Needs DISPLAY (a private Xvfb: keys go to whatever has the focus).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/monitor_recorder.h"
#include "bench/audio/naive_speaker.h"
#include "bench/program/key_presses.h"
#include "bench/program/window_pixel.h"
#include "calibration/calibrate.h"
#include "piano/key_map.h"
#include "piano/piano.h"
#include "platform/backends/desktop/desktop_host.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/tone/stream_clock.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

// The real host's window, waits and speaker (or the naive one), without a
// terminal; it stamps each speaker change just before and just after it.
class PianoHost : public DesktopHost {
 public:
  explicit PianoHost(bool naive) : DesktopHost({.terminal = false, .speaker = !naive}) {
    if (naive) naive_ = std::make_unique<NaiveSpeaker>();
  }
  void SetSpeaker(std::uint32_t divisor) override {
    const std::int64_t before = HostClockNs();
    if (naive_)
      naive_->Set(divisor);
    else
      DesktopHost::SetSpeaker(divisor);
    const std::int64_t after = HostClockNs();
    std::lock_guard lock(mutex);
    (divisor ? on : off).push_back({before, after});
  }
  void CloseNaive() { naive_.reset(); }
  using DesktopHost::CloseSpeaker;

  struct Stamps {
    std::int64_t before, after;
  };
  std::mutex mutex;
  std::vector<Stamps> on, off;

 private:
  std::unique_ptr<NaiveSpeaker> naive_;
};

// Presses `notes` keys in turn, one every `period`, once the piano's picture
// is on the screen, then Esc; the time each press was sent.
std::vector<std::int64_t> Type(int notes, std::chrono::milliseconds period) {
  std::vector<std::int64_t> sent;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return sent;
  const Window root = DefaultRootWindow(display);
  // The window lies at the screen's top-left, scaled twice (no window
  // manager); its frame's top line is light grey once the picture is drawn.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (PixelAt(display, root, 2 * 320, 2 * 13) != 0xAAAAAA && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  sent = PressKeysInTurn(display, notes, period);
  const KeyCode esc = XKeysymToKeycode(display, XStringToKeysym("Escape"));
  XTestFakeKeyEvent(display, esc, True, 0);
  XTestFakeKeyEvent(display, esc, False, 0);
  XFlush(display);
  XCloseDisplay(display);
  return sent;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

int Run(const std::string& mode, int notes, double coef, int period_ms, const char* disk_file) {
  const bool recorded = mode != "disk";
  std::unique_ptr<MonitorRecorder> recorder;
  if (recorded) {
    recorder = std::make_unique<MonitorRecorder>();
    if (!recorder->WaitStarted(5)) {
      std::fprintf(stderr, "piano_sound_figures: no recording from the sink's monitor\n");
      return 1;
    }
  }
  PianoHost host(mode == "naive");
  UseHost(host);
  StartConsole();
  InitGraphLibrary();
  SpeedCoef = coef;

  std::vector<std::int64_t> sent;
  std::thread typist([&] { sent = Type(notes, std::chrono::milliseconds(period_ms)); });
  PlayPiano();
  typist.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host.CloseNaive();
  host.CloseSpeaker();

  std::vector<float> sound;
  if (recorder) {
    recorder->Stop();
    sound = recorder->samples;
  } else {
    try {
      sound = ReadRawSamples(disk_file, "f32");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "piano_sound_figures: %s\n", e.what());
      return 1;
    }
  }
  const int played = static_cast<int>(std::min(host.on.size(), host.off.size()));
  std::printf("keys_sent %zu\n", sent.size());
  std::printf("notes %d\n", played);
  if (played == 0) return 1;

  std::vector<double> to_tone_on;
  for (std::size_t i = 0; i < sent.size() && i < host.on.size(); ++i)
    to_tone_on.push_back((host.on[i].before - sent[i]) / 1e6);
  std::printf("key_to_tone_on_median_ms %.3f\n", Median(to_tone_on));

  if (recorder) {
    const int gap_samples = static_cast<int>((period_ms - coef * 200) * kMonitorRate / 1000);
    const auto starts = NoteStarts(sound, gap_samples / 2);
    std::printf("note_starts_found %zu\n", starts.size());
    std::vector<double> latency_ms;
    if (starts.size() == sent.size())
      for (std::size_t i = 0; i < sent.size(); ++i) latency_ms.push_back((recorder->TimeNs(starts[i]) - sent[i]) / 1e6);
    PrintLatencies("key_to_sound", latency_ms);
    // Each note's latency, one a line, for the benchmark's pictures.
    if (const char* path = std::getenv("NOTES_FILE"))
      if (std::FILE* list = std::fopen(path, "w")) {
        for (double ms : latency_ms) std::fprintf(list, "%.3f\n", ms);
        std::fclose(list);
      }
  }

  const auto tones = FindTones(sound, kMonitorRate);
  std::printf("tones_found %zu\n", tones.size());
  if (mode == "naive") return 0;  // switched at buffer starts: its lengths are the buffer's, not the wait's

  // Which note each tone belongs to: in the recording by its time on the
  // host's clock (the last note switched on before it), so that a note cut
  // in two spoils no other; on the disk driver, whose file has no host
  // time, in order, and only when the counts agree.
  std::vector<std::vector<std::size_t>> pieces(static_cast<std::size_t>(played));
  if (recorder) {
    for (std::size_t t = 0; t < tones.size(); ++t) {
      const double at = recorder->TimeNs(tones[t].onset);
      std::size_t note = 0;
      while (note + 1 < pieces.size() && host.on[note + 1].before <= at) ++note;
      if (host.on[note].before <= at) pieces[note].push_back(t);
    }
  } else if (static_cast<int>(tones.size()) == played) {
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i].push_back(i);
  }
  int cut = 0, wrong_length = 0, judged = 0;
  double worst = 0;
  std::string cut_list;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].size() != 1) {
      ++cut;
      if (cut_list.size() < 200) cut_list += (cut_list.empty() ? "" : ",") + std::to_string(i);
      continue;
    }
    const double length = tones[pieces[i][0]].length, rate = kMonitorRate / 1e9;
    const double shortest = (host.off[i].before - host.on[i].after) * rate;
    const double longest = (host.off[i].after - host.on[i].before) * rate;
    const double error = std::max({0.0, shortest - length, length - longest});
    worst = std::max(worst, error);
    if (error > 1) ++wrong_length;
    ++judged;
  }
  if (!recorder && static_cast<int>(tones.size()) != played) cut = std::abs(static_cast<int>(tones.size()) - played);
  if (judged > 0) std::printf("notes_judged %d\nnote_length_worst_error_samples %.2f\n", judged, worst);
  std::printf("notes_cut %d\nnotes_wrong_length %d\n", cut, wrong_length);
  if (!cut_list.empty() && recorder) std::printf("cut_notes %s\n", cut_list.c_str());
  std::printf("notes_cut_or_wrong_per_1000 %.1f\n", 1000.0 * (cut + wrong_length) / played);
  return 0;
}

}  // namespace
}  // namespace zodaruv

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool disk = mode == "disk";
  if (!((argc == 5 && (mode == "ours" || mode == "naive")) || (argc == 6 && disk))) {
    std::fprintf(stderr, "usage: %s ours|naive NOTES COEF PERIOD_MS | disk NOTES COEF PERIOD_MS FILE\n", argv[0]);
    return 2;
  }
  return zodaruv::Run(mode, std::atoi(argv[2]), std::atof(argv[3]), std::atoi(argv[4]), disk ? argv[5] : nullptr);
}
