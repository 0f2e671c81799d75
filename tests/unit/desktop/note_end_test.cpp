// The desktop host's notes as its --record file holds them: no terminal,
// speaker or window, the real clock. Each note lasts its wait however late
// the program's thread comes to silence it, and a tone the program keeps on
// past a wait goes on sounding.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/backends/desktop/desktop_host.h"
#include "platform/speaker.h"
#include "tests/support/tone_analysis.h"
#include "tests/unit/recording/wav_reader.h"

namespace zodaruv {
namespace {

namespace fs = std::filesystem;
constexpr int kRate = ToneRecorder::kSampleRate;

class NoteEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/note_end_test.XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    host_ = std::make_unique<DesktopHost>(DesktopHost::Parts{false, false, false, false});
    std::string error;
    auto file = WavFile::Create(dir_ / "r.wav", kRate, error);
    ASSERT_NE(file, nullptr) << error;
    host_->StartRecording(std::move(file));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<ToneSegment> Tones() {
    EXPECT_EQ(host_->FinishRecording(), "");
    const ReadWav wav = ReadWavFile(dir_ / "r.wav");
    EXPECT_TRUE(wav.valid);
    return FindTones(wav.samples, kRate);
  }
  fs::path dir_;
  std::unique_ptr<DesktopHost> host_;
};

constexpr std::uint32_t kDivisor = kTimerClockHz / 440;

// The program's thread held up before it silences the speaker, a little
// and far past what counts as right after the wait: each note is its wait.
TEST_F(NoteEnd, ANoteLastsItsWaitHoweverLateItsStopComes) {
  for (const int held_ms : {0, 3, 30}) {
    host_->SetSpeaker(kDivisor);
    host_->Sleep(40);
    std::this_thread::sleep_for(std::chrono::milliseconds(held_ms));
    host_->SetSpeaker(0);
    host_->Sleep(20);
  }
  const auto tones = Tones();
  ASSERT_EQ(tones.size(), 3u);
  for (const ToneSegment& t : tones) EXPECT_NEAR(t.length, 40 * kRate / 1000, 1.0);
}

// Kept on through two waits, the tone sounds to the end of the second; a
// new pitch after a wait sounds for the wait after it.
TEST_F(NoteEnd, ATonePastItsWaitGoesOn) {
  host_->SetSpeaker(kDivisor);
  host_->Sleep(30);
  host_->Sleep(30);
  host_->SetSpeaker(kTimerClockHz / 220);
  host_->Sleep(30);
  host_->SetSpeaker(0);
  host_->Sleep(20);  // the stop's edge, in the file
  const auto tones = Tones();
  ASSERT_FALSE(tones.empty());
  const double onset = tones.front().onset, end = tones.back().onset + tones.back().length;
  // Held up between the two waits, the first may come back late; never early.
  EXPECT_GE(end - onset, 90.0 * kRate / 1000 - 1);
  EXPECT_NEAR(tones.back().frequency, 220, 1);
  double sounding = 0;
  for (const ToneSegment& t : tones) sounding += t.length;
  EXPECT_GE(sounding, 90.0 * kRate / 1000 - 2);
}

}  // namespace
}  // namespace zodaruv
