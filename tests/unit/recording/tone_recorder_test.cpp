#include "platform/backends/recording/tone_recorder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "platform/tone/band_limited_step.h"
#include "tests/support/tone_analysis.h"
#include "tests/unit/recording/wav_reader.h"

namespace zodaruv {
namespace {

namespace fs = std::filesystem;

// The host clock, set by the test; the recorder's thread reads it too.
std::atomic<std::int64_t> now_ns{0};
std::int64_t TestClock() { return now_ns.load(); }

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kStart = 5'000 * kMs;

class ToneRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tone_recorder_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    now_ns = kStart;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::unique_ptr<ToneRecorder> Start() {
    std::string error;
    auto file = WavFile::Create(dir_ / "r.wav", ToneRecorder::kSampleRate, error);
    EXPECT_NE(file, nullptr) << error;
    return std::make_unique<ToneRecorder>(std::move(file), kStart, TestClock);
  }
  ReadWav Read() { return ReadWavFile(dir_ / "r.wav"); }
  fs::path dir_;
};

// Each change at the sample of its moment on the host clock, the silence
// before, between and after kept, up to the moment the recording finishes.
TEST_F(ToneRecorderTest, TheFileHoldsTheTonesAtTheirMomentsPitchesAndLengths) {
  auto recorder = Start();
  struct Played {
    std::int64_t on_ms, off_ms;
    std::uint32_t divisor;
  };
  // The piano's q, a low a and z, the last two with no gap between them.
  const Played played[] = {{1'000, 1'200, 1193181 / 150}, {1'500, 1'700, 1193181 / 19}, {1'700, 1'900, 1193181 / 25}};
  for (const Played& p : played) {
    now_ns = kStart + p.on_ms * kMs;
    recorder->Set(p.divisor, now_ns);
    usleep(3000);  // the recorder's thread writes meanwhile, or not
    // The stop comes a little late, stamped with the moment it belongs at.
    now_ns = kStart + p.off_ms * kMs + 4 * kMs;
    usleep(3000);
    recorder->Set(0, kStart + p.off_ms * kMs);
  }
  now_ns = kStart + 2'500 * kMs;
  recorder->Finish();
  recorder->Set(1193181 / 150, now_ns);  // after the end: not recorded
  recorder.reset();

  const ReadWav wav = Read();
  ASSERT_TRUE(wav.valid);
  EXPECT_EQ(wav.rate, 48000);
  EXPECT_EQ(wav.samples.size(), 2'500u * 48);
  const std::vector<ToneSegment> tones = FindTones(wav.samples, 48000);
  ASSERT_EQ(tones.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(tones[i].onset, played[i].on_ms * 48 + kStepHalfWidth, 0.05);
    EXPECT_NEAR(tones[i].length, (played[i].off_ms - played[i].on_ms) * 48, 0.6);
    EXPECT_NEAR(tones[i].frequency, double(kTimerClockHz) / played[i].divisor, 0.001);
  }
  for (std::size_t i = 0; i < 1'000 * 48; ++i) ASSERT_EQ(wav.samples[i], 0.0f) << "the silence before, at " << i;
}

// A process that ends without a word keeps what the recorder's thread wrote:
// it writes as the clock goes, a note still sounding up to nearly now.
TEST_F(ToneRecorderTest, WritesAsTheClockGoesWithTheSoundingNoteUpToNow) {
  auto recorder = Start();
  now_ns = kStart + 100 * kMs;
  recorder->Set(1193181 / 440, now_ns);
  now_ns = kStart + 150 * kMs;
  // It holds back as far as a change may come stamped in the past, and a margin.
  const std::size_t written = (150 - 2 * ToneRecorder::kLatestStampNs / kMs) * 48;
  ReadWav wav;
  for (int tries = 0; tries < 500; ++tries) {
    wav = Read();
    if (wav.samples.size() >= written) break;
    usleep(2000);
  }
  ASSERT_TRUE(wav.valid);
  ASSERT_EQ(wav.samples.size(), written);
  const std::vector<ToneSegment> tones = FindTones(wav.samples, 48000);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].onset, 100 * 48 + kStepHalfWidth, 0.05);
  EXPECT_NEAR(tones[0].frequency, double(kTimerClockHz) / (1193181 / 440), 0.01);
  // Finished later mid-note: the note is cut there.
  now_ns = kStart + 180 * kMs;
  recorder->Finish();
  recorder->Finish();
  EXPECT_EQ(Read().samples.size(), 180u * 48);
  EXPECT_TRUE(recorder->Error().empty());
}

}  // namespace
}  // namespace zodaruv
