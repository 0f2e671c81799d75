// Figures for the speaker, printed; nothing is asserted.
//
//   1. Every key-map tone rendered at 48 kHz: pitch against the timer's
//      exact 1193181 / divisor, the strongest alias below the fundamental and
//      between harmonics (dB relative to the fundamental), the peak level.
//   2. 50 notes through the scheduler on a simulated device (callbacks late
//      by jitter, device clock exact or off by 100 ppm): length error and
//      onset jitter against the stamps, for several buffer sizes.
//   3. The real SDL device (SDL's disk driver unless SDL_AUDIODRIVER is set):
//      start-up cost, latency from a change to the callback that writes its
//      first sample, the callback's cost and the process's CPU while idle.
// Beside the prose, "figure NAME VALUE" lines for scripts.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/audio/spectrum.h"
#include "piano/key_map.h"
#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/speaker.h"
#include "platform/tone/band_limited_step.h"
#include "platform/tone/square_wave.h"
#include "platform/tone/stream_clock.h"
#include "platform/tone/tone_renderer.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

// Parts 1 and 2 run at this rate; the real device in part 3 reports its own through Start.
constexpr int kRate = 48000;

// Takes an amplitude ratio, so 0.001 gives -60. The floor keeps a zero ratio away from log10 and
// makes it read -400 dB.
double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-20)); }

// The strongest component below the fundamental and between its harmonics,
// in dB relative to the fundamental.
std::pair<double, double> StrongestAliases(const std::vector<float>& steady, double fundamental_hz) {
  const auto spectrum = MagnitudeSpectrum(steady);
  const double bin_hz = static_cast<double>(kRate) / steady.size();
  // Bin k belongs to a harmonic when it lies within the main lobe's half-width of the nearest
  // multiple of the fundamental. For 260 Hz over 262144 samples, bin 3000 is 549.3 Hz; the nearest
  // multiple is the second, at bin 2839.9, some 160 bins away, so bin 3000 counts as an alias.
  // Asking for m >= 1 keeps the bins near DC from passing as harmonic 0.
  auto near_harmonic = [&](std::size_t k) {
    const double m = std::round(k * bin_hz / fundamental_hz);
    return m >= 1 && std::abs(k - m * fundamental_hz / bin_hz) <= kMainLobeBins;
  };
  const std::size_t f0 = static_cast<std::size_t>(std::lround(fundamental_hz / bin_hz));
  double fundamental = 0, below = 0, between = 0;
  // The fundamental can fall between two bins, so its peak is searched for around f0. f0 must be
  // at least kMainLobeBins or the unsigned start wraps round; 19 Hz over 262144 samples sits at
  // bin 104.
  for (std::size_t k = f0 - kMainLobeBins; k <= f0 + kMainLobeBins; ++k)
    fundamental = std::max(fundamental, spectrum[k]);
  // Starting a half-width above bin 0 leaves out the lobe of a constant offset in the signal.
  for (std::size_t k = kMainLobeBins; k < spectrum.size(); ++k) {
    if (near_harmonic(k)) continue;
    double& strongest = k < f0 ? below : between;
    strongest = std::max(strongest, spectrum[k]);
  }
  return {Db(below / fundamental), Db(between / fundamental)};
}

// The same tone with its edges put on the nearest sample, unfiltered: what
// the figures would show without the band-limited steps.
std::vector<float> NaiveSquare(std::uint32_t divisor, int frames) {
  std::vector<float> out(frames);
  for (int n = 0; n < frames; ++n) {
    // The timer tick reached at sample n, rounded down, at about 24.86 ticks a sample. The product
    // needs 64 bits: at n = 262143 it is about 3.1e11.
    const std::int64_t tick = static_cast<std::int64_t>(n) * kTimerClockHz / kRate;
    // An odd divisor gives its extra tick to the high half: a period of 5 ticks is 3 high and 2
    // low.
    out[n] = static_cast<float>(tick % divisor < (divisor + 1) / 2 ? kSpeakerAmplitude : -kSpeakerAmplitude);
  }
  return out;
}

// 1. ---------------------------------------------------------------------
void ToneQuality() {
  std::printf("1. Key-map tones at %d Hz: steady state, %d-point spectrum after 2 s\n", kRate, 1 << 18);
  std::printf("%5s %7s %11s %10s %10s %13s %15s %9s\n", "key", "hz", "timer Hz", "off key", "pitch err", "alias below",
              "alias between", "peak");
  double worst_alias = -1e9, worst_pitch = 0, worst_peak = -1e9, worst_naive_alias = -1e9;
  for (const KeyEntry& key : KeyMap) {
    // The division drops its remainder, so the timer misses the key's nominal pitch: 1193181 / 260
    // gives 4589, which sounds at 260.0089 Hz. Pitch error is measured against that exact pitch;
    // the gap to the nominal one goes in the "off key" column.
    const std::uint32_t divisor = kTimerClockHz / key.Frequency;
    const double exact = static_cast<double>(kTimerClockHz) / divisor;
    SquareWave wave(kRate);
    wave.Change(0, divisor);
    // The first two seconds are rendered but kept out of the spectrum, so the wave's start does
    // not show in it. The 2^18 samples after them, about 5.46 s, meet MagnitudeSpectrum's need for
    // a power of two.
    constexpr int kSettle = 2 * kRate, kSize = 1 << 18;
    std::vector<float> out(kSettle + kSize);
    wave.Render(out.data(), static_cast<int>(out.size()));
    const std::vector<float> steady(out.begin() + kSettle, out.end());

    const auto tones = FindTones(out, kRate);  // from its start: over some 10 s of periods
    // In parts per million: a tone 0.00026 Hz above 260 Hz reads 1 ppm.
    const double pitch_ppm = tones.size() != 1 ? NAN : (tones[0].frequency / exact - 1) * 1e6;
    float peak = 0;
    for (float v : steady) peak = std::max(peak, std::abs(v));

    const auto [below_db, between_db] = StrongestAliases(steady, exact);
    worst_alias = std::max({worst_alias, below_db, between_db});
    // The unfiltered square goes through the same measurement at the same length, so the two alias
    // figures can be compared directly.
    const auto [naive_below, naive_between] = StrongestAliases(NaiveSquare(divisor, kSize), exact);
    worst_naive_alias = std::max({worst_naive_alias, naive_below, naive_between});
    worst_pitch = std::max(worst_pitch, std::abs(pitch_ppm));
    worst_peak = std::max(worst_peak, Db(peak));
    std::printf("%5c %7u %11.4f %9.3f%% %7.3f ppm %10.1f dB %12.1f dB %6.2f dBFS\n", key.Char, key.Frequency, exact,
                100 * (exact / key.Frequency - 1), pitch_ppm, below_db, between_db, Db(peak));
  }
  std::printf(
      "   worst: pitch error %.3f ppm, alias %.1f dB (target below -60 dB), peak %.2f dBFS (target about -12)\n",
      worst_pitch, worst_alias, worst_peak);
  std::printf("   for comparison, unfiltered edges on the nearest sample:");
  for (std::uint16_t hz : {19, 260, 650}) {
    const std::uint32_t divisor = kTimerClockHz / hz;
    const auto [below, between] =
        StrongestAliases(NaiveSquare(divisor, 1 << 18), static_cast<double>(kTimerClockHz) / divisor);
    std::printf(" %u Hz %.1f / %.1f dB;", hz, below, between);
  }
  std::printf("\n   unfiltered edges, the strongest alias of the 33 tones: %.1f dB\n\n", worst_naive_alias);
  std::printf("figure pitch_worst_error_ppm %.3f\nfigure alias_worst_db %.1f\n", worst_pitch, worst_alias);
  std::printf("figure naive_alias_worst_db %.1f\nfigure peak_dbfs %.2f\n\n", worst_naive_alias, worst_peak);
}

// 2. ---------------------------------------------------------------------
struct TimingFigures {
  // The onset bounds start inverted, so folding a run without onset figures into NoteTiming's
  // range changes nothing.
  double max_length_error = 0, onset_min = 1e9, onset_max = -1e9, onset_drift = 0;
  double max_deviation = 0;  // from the stamps rendered directly, in full scale
  int notes_found = 0, late = 0;
};

// Plays 50 notes through ToneQueue and ToneRenderer at made-up callback times, without waiting in
// real time. The samples are then judged twice: against a SquareWave given the same stamps
// directly, and by finding the tones again and comparing their onsets and lengths with the stamps.
TimingFigures SimulatedNotes(int frames, double device_ppm, double max_late_ms, unsigned seed) {
  constexpr int kNotes = 50;
  const std::int64_t t0 = 1'000'000'000;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Note {
    std::int64_t on, off;
    std::uint32_t divisor;
  };
  std::vector<Note> notes;
  std::vector<ToneChange> changes;
  for (int k = 0; k < kNotes; ++k) {
    // Starts are 260 ms apart plus up to 1 ms, and lengths run from 200 to 200.3 ms, so edges land
    // at varied points within samples and buffers while at least 58.7 ms of silence separates two
    // notes. This also keeps the changes in ascending time, which both loops that walk through
    // them rely on.
    const std::int64_t on = t0 + 500'000'000 + k * 260'000'000LL + static_cast<std::int64_t>(unit(random) * 1e6);
    const std::int64_t off = on + 200'000'000 + static_cast<std::int64_t>(unit(random) * 3e5);
    notes.push_back({on, off, kTimerClockHz / KeyMap[k % KeyMap.size()].Frequency});
    changes.push_back({on, notes.back().divisor});
    changes.push_back({off, 0});
  }
  ToneQueue queue;
  ToneRenderer renderer(kRate, frames, queue);
  TimingFigures figures;
  std::vector<float> out;
  // A fast device asks for its buffers sooner: 256 frames take about 5333333 ns at the nominal
  // rate and 5332800 ns at +100 ppm.
  const double period_ns = frames * 1e9 / (kRate * (1 + device_ppm * 1e-6));
  std::size_t pushed = 0;
  // Half a second past the last stamp leaves room for the note's end, which comes out later by the
  // latency.
  const std::int64_t end = notes.back().off + 500'000'000;
  std::vector<float> buffer(frames);
  for (std::int64_t j = 0;; ++j) {
    // The first callback is punctual, which ties sample 0 of the output to t0. Lateness is added
    // to the ideal schedule and not carried on to the next callback. In each of NoteTiming's cases
    // it stays shorter than a buffer (at most 1.2 ms against 1.33 ms for 64 frames), so the
    // callback times keep rising.
    const double late_ns = j == 0 ? 0 : unit(random) * 2e5 + (random() % 8 == 0 ? unit(random) * max_late_ms * 1e6 : 0);
    const std::int64_t now = t0 + static_cast<std::int64_t>(j * period_ns + late_ns);
    if (now > end) break;
    while (pushed < changes.size() && changes[pushed].at_ns <= now) queue.Push(changes[pushed++]);
    figures.late += renderer.Render(buffer.data(), frames, now).late;
    out.insert(out.end(), buffer.begin(), buffer.end());
  }
  // The stamps rendered directly, each change at its stamp plus the latency.
  SquareWave ideal(kRate);
  std::vector<float> reference(out.size());
  // The latency runs to an edge's centre, while Change takes a place half a step's width before
  // it.
  const double lead = renderer.LatencySamples() - kStepHalfWidth;
  std::size_t next = 0;
  for (std::size_t at = 0; at < out.size(); at += SquareWave::kMaxBlock) {
    const int block = static_cast<int>(std::min<std::size_t>(SquareWave::kMaxBlock, out.size() - at));
    // A change has to be handed over before the block that holds its place is rendered; one at or
    // past the block's end waits for the next block. A stamp 0.5 s after t0 has its place at 24000
    // + lead.
    for (; next < changes.size(); ++next) {
      const double place = (changes[next].at_ns - t0) * 1e-9 * kRate + lead;
      if (place >= static_cast<double>(at + block)) break;
      ideal.Change(place, changes[next].divisor);
    }
    ideal.Render(reference.data() + at, block);
  }
  for (std::size_t i = 0; i < out.size(); ++i)
    figures.max_deviation = std::max(figures.max_deviation, static_cast<double>(std::abs(out[i] - reference[i])));

  const auto tones = FindTones(out, kRate);
  figures.notes_found = static_cast<int>(tones.size());
  // Notes and tones are paired by index, which means nothing unless the counts agree. The length
  // and onset fields then keep their initial values, and NoteTiming turns the wrong count into an
  // infinite length error.
  if (tones.size() != notes.size()) return figures;
  std::vector<double> onset_error;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double length = (notes[i].off - notes[i].on) * 1e-9 * kRate;
    figures.max_length_error = std::max(figures.max_length_error, std::abs(tones[i].length - length));
    // Sample 0 stands for t0, so the expected onset is the stamp's distance from t0 in samples
    // plus the latency. A positive error is a note that came late.
    onset_error.push_back(tones[i].onset - ((notes[i].on - t0) * 1e-9 * kRate + renderer.LatencySamples()));
  }
  figures.onset_min = *std::min_element(onset_error.begin(), onset_error.end());
  figures.onset_max = *std::max_element(onset_error.begin(), onset_error.end());
  // A constant offset cancels out here, leaving the slip between the first note and the last.
  figures.onset_drift = onset_error.back() - onset_error.front();
  return figures;
}

void NoteTiming() {
  std::printf("2. 50 notes of about 200 ms, 60 ms apart, through the scheduler on a simulated %d Hz device\n", kRate);
  std::printf("   (callbacks late by up to 0.2 ms, one in eight by up to the figure given; errors in samples)\n");
  std::printf("%7s %10s %9s %11s %8s %22s %13s %6s %13s\n", "frames", "clock", "late up to", "notes found", "length",
              "onset vs stamp+latency", "onset drift", "late", "vs ideal");
  struct Case {
    int frames;
    double ppm, late_ms;
  };
  double worst_length = 0, onset_min = 1e9, onset_max = -1e9;
  for (const Case& c : {Case{64, 0, 1}, Case{256, 0, 0}, Case{256, 0, 3}, Case{480, 0, 3}, Case{1024, 0, 5},
                        Case{4096, 0, 20}, Case{256, 100, 3}, Case{256, -100, 3}}) {
    // A fixed seed repeats the same run each time. The two 256-frame cases on an exact clock share
    // seed 256, so they play the same notes and differ only in how far the occasional late
    // callback is delayed.
    const auto f = SimulatedNotes(c.frames, c.ppm, c.late_ms, static_cast<unsigned>(c.frames + c.ppm));
    // A note missed counts as the worst error there is.
    worst_length = std::max(worst_length, f.notes_found == 50 ? f.max_length_error : INFINITY);
    // Only exact clocks count towards the onset range: at 100 ppm the device slips some 67 samples
    // over the 14 s of a run, and that would swamp the scheduler's own error.
    if (c.ppm == 0) {
      onset_min = std::min(onset_min, f.onset_min);
      onset_max = std::max(onset_max, f.onset_max);
    }
    std::printf("%7d %+7.0f ppm %6.0f ms %11d %8.3f %9.3f .. %+8.3f %+13.3f %6d %13.2g\n", c.frames, c.ppm, c.late_ms,
                f.notes_found, f.max_length_error, f.onset_min, f.onset_max, f.onset_drift, f.late, f.max_deviation);
  }
  std::printf(
      "   length: worst |measured length - stamps| (target within 1); onset: range of measured onset - (stamp +\n"
      "   latency) (target within 1, no drift); vs ideal: largest sample difference from the stamps rendered\n"
      "   directly (full scale 1). A device clock off the nominal rate is followed, while silent, in steps of\n"
      "   more than %.0f samples.\n\n",
      StreamClock::kTolerance);
  std::printf("figure simulated_length_worst_error_samples %.3f\n", worst_length);
  std::printf("figure simulated_onset_error_min_samples %.3f\nfigure simulated_onset_error_max_samples %.3f\n\n",
              onset_min, onset_max);
}

// 3. ---------------------------------------------------------------------
class MeasuredSource final : public AudioSource {
 public:
  explicit MeasuredSource(ToneQueue& queue) : queue_(queue) {}
  // Has to run before Fill, which uses renderer_ unchecked; the renderer cannot be built until the
  // device's rate and buffer size are known.
  void Start(int rate, int frames) override {
    rate_ = rate;
    frames_ = frames;
    renderer_.emplace(rate, frames, queue_);
  }
  // Only the Render call is timed. A change's latency runs from its stamp to the end of the Render
  // call that took it.
  void Fill(float* out, int frames, std::int64_t now_ns) override {
    const std::int64_t begin = HostClockNs();
    const RenderReport report = renderer_->Render(out, frames, now_ns);
    const std::int64_t done = HostClockNs();
    // Taken after the clock has been read, so waiting for a reader is not counted as the
    // callback's cost.
    std::lock_guard lock(mutex_);
    fill_ns_ += done - begin;
    ++fills_;
    late_ += report.late;
    // The changes come 50 ms apart, so the one taken is the last pushed.
    if (report.changes > 0) latencies_ms_.push_back((done - last_pushed_ns_.load()) / 1e6);
  }
  // The stamp is stored before the change is queued, so a Fill that takes the change finds its
  // stamp already there. The other way round, it could measure against the previous change.
  void Push(ToneChange change) {
    last_pushed_ns_.store(change.at_ns);
    queue_.Push(change);
  }

  // Guards the totals and latencies_ms_, which Fill updates and RealDevice reads while the device
  // runs.
  std::mutex mutex_;
  std::int64_t fill_ns_ = 0;
  long fills_ = 0;
  int late_ = 0;
  std::vector<double> latencies_ms_;
  int rate_ = 0, frames_ = 0;
  std::optional<ToneRenderer> renderer_;

 private:
  ToneQueue& queue_;
  std::atomic<std::int64_t> last_pushed_ns_{0};
};

// User and system time of all the process's threads, so the audio callback's work is included.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double MsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The device opened as the speaker's thread opens it, timed: how long SDL's
// hints keep the thread that talks to SDL, and how long SDL's audio takes
// to start and open the device after it.
struct TimedDevice {
  // The members are initialised in this order, and the measurement depends on it: begin is read
  // before SdlAudio is constructed, constructed right after, and settled once Open has returned.
  // Destruction runs backwards, so the output goes before the source and queue it was opened with.
  ToneQueue queue;
  MeasuredSource source{queue};
  std::chrono::steady_clock::time_point begin = std::chrono::steady_clock::now();
  SdlAudio audio{false};
  double constructed = MsSince(begin);
  std::unique_ptr<SdlAudioOutput> output = audio.Open(source);
  double settled = MsSince(begin);
};

void StartUpWithDefaultDriver() {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  std::printf("3a. Start-up with %s\n", driver ? driver : "the machine's default audio (SDL_AUDIODRIVER unset)");
  TimedDevice device;
  std::printf(
      "    the thread that talks to SDL is kept %.2f ms; the device is %s after %.2f ms (on the speaker's "
      "thread)\n\n",
      device.constructed, device.output ? "running" : "given up, silent", device.settled);
}

void RealDevice() {
  // The zero leaves a variable that is already set alone, so the caller's choice of driver wins.
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  setenv("SDL_DISKAUDIODELAY", "5", 0);
  std::printf("3b. Real SDL device: SDL_AUDIODRIVER=%s SDL_DISKAUDIOFILE=%s SDL_DISKAUDIODELAY=%s\n",
              std::getenv("SDL_AUDIODRIVER"), std::getenv("SDL_DISKAUDIOFILE"), std::getenv("SDL_DISKAUDIODELAY"));
  TimedDevice device;
  ToneQueue& queue = device.queue;
  MeasuredSource& source = device.source;
  const double constructed = device.constructed, settled = device.settled;
  if (!device.output) {
    std::printf("    no device (%.2f ms to give up)\n", settled);
    return;
  }
  std::printf("    opened: %d Hz, %d frames (%.2f ms); the caller waited %.2f ms, running after %.2f ms\n",
              source.rate_, source.frames_, source.frames_ * 1000.0 / source.rate_, constructed, settled);
  std::printf("    scheduled latency, stamp to the edge's centre in the stream: %.2f ms\n",
              source.renderer_->LatencySamples() * 1000 / source.rate_);

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto notes_begin = std::chrono::steady_clock::now();
  // Each note sounds for 100 ms and is followed by 50 ms of silence. Both waits count from the
  // note's start, so the time spent pushing does not add up. Fill matches a change with the latest
  // stamp, so these gaps must stay longer than a change takes to reach a callback.
  for (int k = 0; k < 50; ++k) {
    const auto start = std::chrono::steady_clock::now();
    source.Push({HostClockNs(), kTimerClockHz / KeyMap[k % KeyMap.size()].Frequency});
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
    source.Push({HostClockNs(), 0});
    std::this_thread::sleep_until(start + std::chrono::milliseconds(150));
  }
  const double notes_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - notes_begin).count();
  std::int64_t fill_ns_notes;
  long fills_notes;
  {
    // Held just long enough to copy the totals, because Fill takes the same mutex in the callback.
    std::lock_guard lock(source.mutex_);
    fill_ns_notes = source.fill_ns_;
    fills_notes = source.fills_;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the filter's tail dies away
  double cpu0 = ProcessCpuSeconds();
  const auto idle_begin = std::chrono::steady_clock::now();
  // Totals at the start of the idle stretch, subtracted later so that the idle figures cover only
  // these three seconds.
  std::int64_t fill0;
  long fills0;
  {
    std::lock_guard lock(source.mutex_);
    fill0 = source.fill_ns_;
    fills0 = source.fills_;
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double idle_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - idle_begin).count();
  const double idle_cpu = ProcessCpuSeconds() - cpu0;

  // Held to the end of the function, so the figures stand still while they are sorted and printed.
  // Being declared after the device, the lock is released before the device is destroyed, and a
  // Fill waiting for it can go on.
  std::lock_guard lock(source.mutex_);
  auto& l = source.latencies_ms_;
  // Sorting puts the minimum first, the maximum last and the median at size / 2; of 100 values
  // that is the 51st smallest.
  std::sort(l.begin(), l.end());
  double sum = 0;
  for (double v : l) sum += v;
  std::printf(
      "    %zu changes: latency to the callback writing their first sample: min %.2f, median %.2f, mean %.2f,"
      " max %.2f ms (target under 10); late changes %d\n",
      l.size(), l.front(), l[l.size() / 2], sum / l.size(), l.back(), source.late_);
  std::printf(
      "    scheduled latency after the notes: %.2f ms (what a device running off its nominal rate adds included)\n",
      source.renderer_->LatencySamples() * 1000 / source.rate_);
  // The share of a core is callback time over wall time: 10 us for each 5.33 ms buffer would read
  // 0.1875%. The idle count is raised to at least 1 so that a stretch without callbacks does not
  // divide by zero.
  std::printf("    callback: %.2f us a buffer while notes play (%.4f%% of a core), %.2f us a buffer idle (%.4f%%)\n",
              fill_ns_notes / 1e3 / fills_notes, 100 * fill_ns_notes / 1e9 / notes_s,
              (source.fill_ns_ - fill0) / 1e3 / std::max(1L, source.fills_ - fills0),
              100 * (source.fill_ns_ - fill0) / 1e9 / idle_s);
  std::printf("    whole process while idle with the device running: %.3f%% of a core (target under 0.5%%)\n",
              100 * idle_cpu / idle_s);
  std::printf("figure device_tone_on_to_callback_median_ms %.2f\n", l[l.size() / 2]);
  std::printf("figure device_scheduled_latency_ms %.2f\n", source.renderer_->LatencySamples() * 1000 / source.rate_);
  std::printf("figure device_idle_cpu_percent %.3f\n", 100 * idle_cpu / idle_s);
}

}  // namespace
}  // namespace zodaruv

// RealDevice comes last because the SDL variables it sets stay set for the process, and
// StartUpWithDefaultDriver has to see the environment as the caller left it.
int main() {
  zodaruv::ToneQuality();
  zodaruv::NoteTiming();
  zodaruv::StartUpWithDefaultDriver();
  zodaruv::RealDevice();
}
