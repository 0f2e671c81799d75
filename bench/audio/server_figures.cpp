// Figures of the speaker through a real sound server, printed, never judged.
//
//   server_figures speaker|naive NOTES NOTE_MS GAP_MS
//   server_figures idle|naive_idle SECONDS
//
// Plays NOTES notes through the speaker (or, for comparison, the naive way:
// SDL's default buffer, a plain square wave switched at the start of the
// buffer after the change) while it records the default sink's monitor with
// parec, reading it here so each piece of the recording gets its time of
// arrival. Prints "name value" lines: key to sound at the sink (each change's
// stamp to its note's first edge in the recording; min, median, max,
// deviation, ms), notes cut by silence or of the wrong length, and the note
// length error: how far a recorded length lies outside the stamps taken
// around the two changes, and how many notes those stamps left wider than a
// sample apart. The recording's clock drifts against the host's, so each
// sample's time comes from the earliest arrivals within a second of it.
// "idle" prints the process's CPU while the speaker is silent, after a note;
// "naive_idle" the same for the naive speaker, whose device never rests.
// Needs PULSE_SERVER etc. of a running server whose default sink is 48 kHz.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/monitor_recorder.h"
#include "bench/audio/naive_speaker.h"
#include "platform/backends/desktop/desktop_speaker.h"
#include "platform/speaker.h"
#include "platform/tone/stream_clock.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

constexpr int kRate = kMonitorRate;

int Run(bool naive, int notes, int note_ms, int gap_ms) {
  MonitorRecorder recorder;
  if (!recorder.WaitStarted(5)) {
    std::fprintf(stderr, "server_figures: no recording from the sink's monitor\n");
    return 1;
  }
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<NaiveSpeaker> plain;
  if (naive)
    plain = std::make_unique<NaiveSpeaker>();
  else
    speaker = OpenDesktopSpeaker();
  auto set = [&](std::uint32_t d) { naive ? plain->Set(d) : speaker->Set(d, HostClockNs()); };
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // Key-map pitches in turn, so each note shows as one tone.
  const unsigned pitches[] = {147, 165, 175, 196, 220, 247, 262, 294, 330, 349, 392, 440};
  // The speaker stamps each change inside Set, so its note lies between the
  // stamps taken around the two calls: on a loaded machine this thread can
  // lose the processor between a stamp of ours and the speaker's, by tens
  // or hundreds of microseconds, and a single stamp would blame the speaker.
  std::vector<std::int64_t> on_ns, shortest_ns, longest_ns;
  for (int i = 0; i < notes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t on = HostClockNs();
    set(kTimerClockHz / pitches[i % 12]);
    const std::int64_t on_done = HostClockNs();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(note_ms));
    const std::int64_t off = HostClockNs();
    set(0);
    const std::int64_t off_done = HostClockNs();
    on_ns.push_back(on);
    shortest_ns.push_back(off - on_done);
    longest_ns.push_back(off_done - on);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(note_ms + gap_ms));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (speaker) {
    const SpeakerStats stats = speaker->Stats();
    std::printf("output %s\n", stats.output.empty() ? "none" : stats.output.c_str());
    std::printf("server_ran_empty %d\n", stats.server_ran_empty);
    std::printf("changes_late %d\n", stats.changes_late);
    std::printf("server_buffer_at_end_ms %.2f\n", stats.server_buffer_frames * 1000.0 / kRate);
  }
  speaker.reset();
  plain.reset();
  recorder.Stop();

  const auto tones = FindTones(recorder.samples, kRate);
  const int extra = static_cast<int>(tones.size()) - notes;
  int wrong_length = 0;
  std::vector<double> latency_ms;
  double worst_length = 0;
  const auto starts = NoteStarts(recorder.samples, gap_ms * kRate / 2000);
  if (static_cast<int>(starts.size()) == notes)
    for (int i = 0; i < notes; ++i) latency_ms.push_back((recorder.TimeNs(starts[i]) - on_ns[i]) / 1e6);
  int unsure = 0;
  if (extra == 0) {
    for (int i = 0; i < notes; ++i) {
      const double shortest = shortest_ns[i] * kRate / 1e9, longest = longest_ns[i] * kRate / 1e9;
      const double error = std::max({0.0, shortest - tones[i].length, tones[i].length - longest});
      worst_length = std::max(worst_length, error);
      if (error > 1) ++wrong_length;
      if (longest - shortest > 1) ++unsure;
    }
  }
  std::printf("notes %d\n", notes);
  std::printf("tones_recorded %zu\n", tones.size());
  std::printf("note_starts_found %zu\n", starts.size());
  if (!naive) std::printf("notes_cut_or_wrong_per_1000 %.1f\n", 1000.0 * (std::abs(extra) + wrong_length) / notes);
  PrintLatencies("key_to_sound", latency_ms);
  if (extra == 0 && !naive) {
    std::printf("note_length_worst_error_samples %.2f\n", worst_length);
    std::printf("notes_stamped_wider_than_a_sample %d\n", unsure);
  }
  return 0;
}

double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_utime.tv_sec + use.ru_stime.tv_sec + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// The whole process's CPU while the speaker has been silent a while after a
// note, as on the piano screen waiting for a key; no recorder runs.
template <typename Open>
int Idle(Open open, int seconds) {
  auto speaker = open();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  speaker->Set(kTimerClockHz / 440);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  speaker->Set(0);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("idle_cpu_percent %.3f\n", 100 * (CpuSeconds() - cpu) / wall);
  return 0;
}

}  // namespace
}  // namespace zodaruv

int main(int argc, char** argv) {
  using namespace zodaruv;
  if (argc == 3 && std::string(argv[1]) == "idle") {
    struct Stamped {
      std::unique_ptr<Speaker> speaker = OpenDesktopSpeaker();
      void Set(std::uint32_t divisor) { speaker->Set(divisor, HostClockNs()); }
    };
    return Idle([] { return std::make_unique<Stamped>(); }, std::atoi(argv[2]));
  }
  if (argc == 3 && std::string(argv[1]) == "naive_idle")
    return Idle([] { return std::make_unique<NaiveSpeaker>(); }, std::atoi(argv[2]));
  if (argc != 5 || (std::string(argv[1]) != "speaker" && std::string(argv[1]) != "naive")) {
    std::fprintf(stderr, "usage: %s speaker|naive NOTES NOTE_MS GAP_MS | idle|naive_idle SECONDS\n", argv[0]);
    return 2;
  }
  return zodaruv::Run(std::string(argv[1]) == "naive", std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
}
