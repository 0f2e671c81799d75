// Whatever buffer the speaker asks SDL for, the callback is given a buffer
// as long as it is told and the speaker's renderer fills all of it. For a
// driver that takes only powers of two (its dummy one), SDL rounds an odd
// size up on the device but not in the buffers it sizes from it, so an odd
// size asked through would have the callback, and SDL's own silence,
// written past their end: the sanitizer build sees that.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/speaker.h"
#include "platform/tone/stream_clock.h"
#include "platform/tone/tone_queue.h"
#include "platform/tone/tone_renderer.h"

namespace zodaruv {
namespace {

// The speaker's renderer, sounding a tone, over whatever SDL hands it.
class RenderingSource : public AudioSource {
 public:
  void Start(int sample_rate, int device_frames) override {
    started_frames = device_frames;
    renderer_ = std::make_unique<ToneRenderer>(sample_rate, device_frames, queue_);
    queue_.Push({HostClockNs(), kTimerClockHz / 440});
  }
  void Fill(float* out, int frames, std::int64_t now_ns) override {
    if (frames != started_frames) odd_fills.fetch_add(1);
    renderer_->Render(out, frames, now_ns);
    fills.fetch_add(1);
  }

  int started_frames = 0;
  std::atomic<int> fills{0};
  std::atomic<int> odd_fills{0};

 private:
  ToneQueue queue_;
  std::unique_ptr<ToneRenderer> renderer_;
};

struct Case {
  const char* driver;
  int asked;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.driver << " " << c.asked; }

class SdlBufferSize : public ::testing::TestWithParam<Case> {};

TEST_P(SdlBufferSize, CallbackFillsTheBufferItIsGiven) {
  const Case& c = GetParam();
  // Cases run side by side, each in a process of its own.
  const std::string disk_file =
      ::testing::TempDir() + "zodaruv_buffer_size_" + c.driver + "_" + std::to_string(c.asked) + ".raw";
  setenv("SDL_AUDIODRIVER", c.driver, 1);
  setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  {
    RenderingSource source;
    SdlAudio audio(false);
    const auto output = audio.Open(source, c.asked);
    ASSERT_NE(output, nullptr);
    EXPECT_GE(source.started_frames, c.asked);
    for (int i = 0; i < 500 && source.fills.load() < 8; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GE(source.fills.load(), 8) << "the device hardly played";
    EXPECT_EQ(source.odd_fills.load(), 0) << "callbacks of another size than the device was opened with";
  }
  std::remove(disk_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(AskedFrames, SdlBufferSize,
                         ::testing::Values(Case{"dummy", 100}, Case{"dummy", 192}, Case{"dummy", 256},
                                           Case{"dummy", 300}, Case{"dummy", 1000}, Case{"disk", 100},
                                           Case{"disk", 192}, Case{"disk", 300}, Case{"disk", 1000}),
                         [](const auto& info) {
                           return std::string(info.param.driver) + "_" + std::to_string(info.param.asked);
                         });

}  // namespace
}  // namespace zodaruv
