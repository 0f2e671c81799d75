// Notes in the output stream: each change lands at the sample of its stamp
// plus the fixed latency, so lengths and spacing are the host clock's to the
// sample whatever the device's buffer size and however late its callbacks.
#include "platform/tone/tone_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/speaker.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

constexpr int kRate = 48000;

struct Note {
  std::int64_t on_ns, off_ns;
  std::uint32_t divisor;
};

struct Device {
  int frames;
  double max_late_ms;  // how late a callback can be
};

class NotePlacement : public ::testing::TestWithParam<Device> {};

TEST_P(NotePlacement, OnsetAndLengthAreTheStampsToTheSample) {
  const auto [frames, max_late_ms] = GetParam();
  // Odd nanoseconds, lengths near 200 ms as the note player's waits give,
  // gaps short (a third of a millisecond) and long.
  const std::int64_t t0 = 5'000'000'123;
  const std::vector<Note> notes = {
      {t0 + 300'000'017, t0 + 500'123'457, kTimerClockHz / 19},
      {t0 + 500'131'001, t0 + 700'402'999, kTimerClockHz / 650},
      {t0 + 900'000'333, t0 + 1'100'250'001, kTimerClockHz / 260},
      {t0 + 1'100'563'777, t0 + 1'300'000'000, kTimerClockHz / 260},
  };
  std::vector<ToneChange> changes;
  for (const Note& n : notes) changes.push_back({n.on_ns, n.divisor}), changes.push_back({n.off_ns, 0});

  ToneQueue queue;
  ToneRenderer renderer(kRate, frames, queue);
  std::mt19937 random(frames);
  std::uniform_real_distribution<double> late(0, max_late_ms * 1e6), wobble(0, 200'000);
  std::vector<float> out;
  std::size_t pushed = 0;
  int late_changes = 0;
  for (std::int64_t k = 0; static_cast<long>(out.size()) < kRate * 3 / 2; ++k) {
    // The device asks for buffer k when its clock reaches it, or later.
    const std::int64_t ideal = t0 + k * frames * 1'000'000'000LL / kRate;
    // Always a little late (under the clock's tolerance), sometimes a lot.
    const double late_ns = k == 0 ? 0 : wobble(random) + (random() % 8 == 0 ? late(random) : 0);
    const std::int64_t now = ideal + static_cast<std::int64_t>(late_ns);
    while (pushed < changes.size() && changes[pushed].at_ns <= now) queue.Push(changes[pushed++]);
    std::vector<float> buffer(frames);
    late_changes += renderer.Render(buffer.data(), frames, now).late;
    out.insert(out.end(), buffer.begin(), buffer.end());
  }

  EXPECT_EQ(late_changes, 0);
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double onset = (notes[i].on_ns - t0) * 1e-9 * kRate + renderer.LatencySamples();
    const double length = (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate;
    EXPECT_NEAR(tones[i].onset, onset, 0.5) << "note " << i;
    EXPECT_NEAR(tones[i].length, length, 0.5) << "note " << i;
    EXPECT_NEAR(tones[i].frequency, static_cast<double>(kTimerClockHz) / notes[i].divisor, 1e-4 * tones[i].frequency)
        << "note " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, NotePlacement,
                         ::testing::Values(Device{64, 0}, Device{256, 0}, Device{256, 3}, Device{1024, 5},
                                           Device{4096, 20}),
                         [](const auto& info) {
                           return std::to_string(info.param.frames) + "_frames_up_to_" +
                                  std::to_string(static_cast<int>(info.param.max_late_ms)) + "ms_late";
                         });

// The output rests its stream while nothing sounds and runs it again when a
// change comes: the stream's samples continue where they stopped while the
// host clock has moved on. The note that woke it must start its latency
// after its stamp on the resumed stream, not be taken for late, and keep
// its length.
TEST(StreamRest, ANoteAfterARestIsPlacedFromTheResumedStream) {
  constexpr int kFrames = 48;
  const std::int64_t t0 = 7'000'000'011;
  ToneQueue queue;
  ToneRenderer renderer(kRate, kFrames, queue);
  std::vector<float> out;
  auto render = [&](std::int64_t now) {
    std::vector<float> buffer(kFrames);
    const int late = renderer.Render(buffer.data(), kFrames, now).late;
    out.insert(out.end(), buffer.begin(), buffer.end());
    return late;
  };
  int k = 0;
  for (; k < 200; ++k) render(t0 + k * kFrames * 1'000'000'000LL / kRate);
  const std::size_t resumed_at = out.size();
  // Two seconds of rest; the wake-up's first request comes 0.4 ms after the
  // change that woke it.
  const std::int64_t on = t0 + k * kFrames * 1'000'000'000LL / kRate + 2'000'000'000;
  const std::int64_t resume = on + 400'000;
  const std::int64_t off = on + 200'000'037;
  queue.Push({on, kTimerClockHz / 440});
  renderer.Resume(resume);
  int late = 0, pushed_off = 0;
  for (int j = 0; j < 300; ++j) {
    const std::int64_t now = resume + j * kFrames * 1'000'000'000LL / kRate;
    if (!pushed_off && now >= off) queue.Push({off, 0}), pushed_off = 1;
    late += render(now);
  }

  EXPECT_EQ(late, 0);
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), 1u);
  const double onset = resumed_at - (resume - on) * 1e-9 * kRate + renderer.LatencySamples();
  EXPECT_NEAR(tones[0].onset, onset, 0.5);
  EXPECT_NEAR(tones[0].length, (off - on) * 1e-9 * kRate, 0.5);
}

// A server may come to ask for more at once than the request it granted
// (PipeWire's service asks for whole quanta of its graph), or for less again
// (PulseAudio, once the stream's buffer is made smaller). Told so in the
// middle of a note, the renderer keeps that note's length and places the
// next one with a latency that covers the new requests: none late, its
// length and its onset after its stamp exact.
struct LeadChange {
  std::string name;
  int started;  // frames the renderer was started with
  int before;   // frames asked for until the first note ends
  int covered;  // what it is then told to cover
  int after;    // frames asked for after
};

class ChangingDevice : public ::testing::TestWithParam<LeadChange> {};

TEST_P(ChangingDevice, TheLeadChangesAtTheNextSilence) {
  const LeadChange& c = GetParam();
  const std::int64_t t0 = 3'000'000'007;
  ToneQueue queue;
  ToneRenderer renderer(kRate, c.started, queue);
  const std::vector<Note> notes = {
      {t0 + 100'000'013, t0 + 300'000'101, kTimerClockHz / 330},
      {t0 + 400'000'577, t0 + 600'200'009, kTimerClockHz / 196},
  };
  std::vector<ToneChange> changes;
  for (const Note& n : notes) changes.push_back({n.on_ns, n.divisor}), changes.push_back({n.off_ns, 0});
  const std::int64_t told_at = t0 + 200'000'000;
  std::vector<float> out;
  std::vector<double> latency;  // as each note's onset was placed
  std::size_t pushed = 0;
  int late = 0;
  bool told = false;
  std::int64_t now = t0;
  while (static_cast<long>(out.size()) < kRate * 3 / 4) {
    const int frames = now < notes[0].off_ns + 20'000'000 ? c.before : c.after;
    if (!told && now >= told_at) renderer.CoverDeviceFrames(c.covered), told = true;
    while (pushed < changes.size() && changes[pushed].at_ns <= now) {
      if (pushed % 2 == 0) latency.push_back(0);
      queue.Push(changes[pushed++]);
    }
    std::vector<float> buffer(frames);
    const RenderReport report = renderer.Render(buffer.data(), frames, now);
    late += report.late;
    if (report.changes && !latency.empty() && latency.back() == 0) latency.back() = renderer.LatencySamples();
    out.insert(out.end(), buffer.begin(), buffer.end());
    now += frames * 1'000'000'000LL / kRate;
  }

  EXPECT_EQ(late, 0);
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  ASSERT_EQ(latency.size(), notes.size());
  // The lead moves by what is covered, give or take what the clock adds.
  EXPECT_NEAR(latency[1] - latency[0], c.covered - c.started, 2.0);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_NEAR(tones[i].onset, (notes[i].on_ns - t0) * 1e-9 * kRate + latency[i], 0.5) << "note " << i;
    EXPECT_NEAR(tones[i].length, (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate, 0.5) << "note " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, ChangingDevice,
                         ::testing::Values(LeadChange{"grows_to_a_longer_quantum", 48, 48, 256, 256},
                                           LeadChange{"comes_back_after_a_larger_buffer", 96, 96, 48, 48}),
                         [](const auto& info) { return info.param.name; });

// A device whose clock runs off its nominal rate asks for its buffers
// sooner or later than the host clock says (a sound card a few hundred ppm
// off; SDL's disk driver several per cent fast). The line follows it only
// between notes, so each note keeps the length of its stamps: the piano's
// 200 ms notes, one after another, after the silence the stream plays
// through the calibration.
struct DeviceClock {
  std::string name;
  double ppm;  // how much faster than nominal the device consumes
};

class DriftingDevice : public ::testing::TestWithParam<DeviceClock> {};

TEST_P(DriftingDevice, EachNoteKeepsTheLengthOfItsStamps) {
  constexpr int kFrames = 256;
  const double device_rate = kRate * (1 + GetParam().ppm * 1e-6);
  const std::int64_t t0 = 9'000'000'029;
  std::vector<Note> notes;
  for (int i = 0; i < 12; ++i) {
    const std::int64_t on = t0 + 2'000'000'000 + i * 300'000'113LL;
    notes.push_back({on, on + 200'000'000 + i * 7, kTimerClockHz / static_cast<std::uint32_t>(150 + 40 * i)});
  }
  std::vector<ToneChange> changes;
  for (const Note& n : notes) changes.push_back({n.on_ns, n.divisor}), changes.push_back({n.off_ns, 0});
  ToneQueue queue;
  ToneRenderer renderer(kRate, kFrames, queue);
  std::vector<float> out;
  std::size_t pushed = 0;
  int late = 0;
  for (std::int64_t k = 0; pushed < changes.size() || k * kFrames < static_cast<std::int64_t>(out.size()) + kRate;
       ++k) {
    const auto now = t0 + static_cast<std::int64_t>(std::llround(k * kFrames * 1e9 / device_rate));
    if (now > notes.back().off_ns + 100'000'000) break;
    while (pushed < changes.size() && changes[pushed].at_ns <= now) queue.Push(changes[pushed++]);
    std::vector<float> buffer(kFrames);
    late += renderer.Render(buffer.data(), kFrames, now).late;
    out.insert(out.end(), buffer.begin(), buffer.end());
  }

  EXPECT_EQ(late, 0);
  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  // Within a sample: a stop that falls a fraction of a sample after an edge
  // is measured up to 0.7 samples off, at the nominal rate too.
  for (std::size_t i = 0; i < notes.size(); ++i)
    EXPECT_NEAR(tones[i].length, (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate, 1.0) << "note " << i;
}

INSTANTIATE_TEST_SUITE_P(Clocks, DriftingDevice,
                         ::testing::Values(DeviceClock{"nominal", 0}, DeviceClock{"slow_300_ppm", -300},
                                           DeviceClock{"fast_300_ppm", 300}, DeviceClock{"fast_3_percent", 30'000},
                                           DeviceClock{"slow_3_percent", -30'000}),
                         [](const auto& info) { return info.param.name; });

// A sound server stopped (SIGSTOP) and let go on, or a device that stalled:
// no callbacks for a while, then maybe a burst of them as the server catches
// up, then steady ones again. A note wholly in the gap is never heard; one
// the stream comes back within sounds its rest and ends at its time; the
// note after the gap starts its latency after its stamp on the stream as it
// now runs and keeps its length.
struct Stall {
  std::string name;
  std::int64_t stall_ns;  // no callbacks
  std::int64_t note_ns;   // the note's start, from the stall's
  int burst;              // callbacks 17 us apart as the stream comes back
  bool rest_heard;        // the stream comes back within the note
};

class StalledStream : public ::testing::TestWithParam<Stall> {};

TEST_P(StalledStream, NothingSoundsOutOfItsTime) {
  const Stall& stall = GetParam();
  constexpr int kFrames = 256;
  constexpr std::int64_t kPeriodNs = kFrames * 1'000'000'000LL / kRate;
  const std::int64_t t0 = 3'000'000'007, stop = t0 + 1'000'000'000;
  const std::int64_t resume = stop + stall.stall_ns;
  const Note gap_note = {stop + stall.note_ns, stop + stall.note_ns + 200'000'011, kTimerClockHz / 160};
  const Note after = {resume + 1'000'000'003, resume + 1'200'000'051, kTimerClockHz / 170};
  const std::vector<ToneChange> changes = {
      {gap_note.on_ns, gap_note.divisor}, {gap_note.off_ns, 0}, {after.on_ns, after.divisor}, {after.off_ns, 0}};

  ToneQueue queue;
  ToneRenderer renderer(kRate, kFrames, queue);
  std::vector<float> out;
  std::size_t pushed = 0;
  std::int64_t resumed_at = -1, steady_at = -1, steady_ns = 0;
  auto render = [&](std::int64_t now) {
    while (pushed < changes.size() && changes[pushed].at_ns <= now) queue.Push(changes[pushed++]);
    std::vector<float> buffer(kFrames);
    renderer.Render(buffer.data(), kFrames, now);
    out.insert(out.end(), buffer.begin(), buffer.end());
  };
  for (std::int64_t now = t0; now < stop; now += kPeriodNs) render(now);
  resumed_at = static_cast<std::int64_t>(out.size());
  for (int i = 0; i < stall.burst; ++i) render(resume + i * 17'000);
  steady_ns = resume + stall.burst * 17'000;
  steady_at = static_cast<std::int64_t>(out.size());
  for (std::int64_t now = steady_ns; now < after.off_ns + 100'000'000; now += kPeriodNs) render(now);

  const auto tones = FindTones(out, kRate);
  ASSERT_EQ(tones.size(), stall.rest_heard ? 2u : 1u);
  if (stall.rest_heard) {
    // From where the stream came back to the note's end on the line the
    // stream runs on once it is steady.
    EXPECT_NEAR(tones[0].onset, resumed_at, 64);
    const double end = steady_at + (gap_note.off_ns - steady_ns) * 1e-9 * kRate + renderer.LatencySamples();
    EXPECT_NEAR(tones[0].onset + tones[0].length, end, 1.0);
  }
  const auto& last = tones.back();
  EXPECT_NEAR(last.onset, steady_at + (after.on_ns - steady_ns) * 1e-9 * kRate + renderer.LatencySamples(), 1.0);
  EXPECT_NEAR(last.length, (after.off_ns - after.on_ns) * 1e-9 * kRate, 1.0);
  EXPECT_NEAR(last.frequency, static_cast<double>(kTimerClockHz) / after.divisor, 1e-4 * last.frequency);
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledStream,
                         ::testing::Values(Stall{"note_in_the_gap", 1'300'000'000, 300'000'000, 0, false},
                                           Stall{"note_in_the_gap_then_a_burst", 1'300'000'000, 300'000'000, 68, false},
                                           Stall{"back_within_the_note", 1'400'000'000, 1'300'000'000, 0, true},
                                           Stall{"back_within_the_note_in_a_burst", 1'400'000'000, 1'300'000'000, 20,
                                                 true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zodaruv
