// With no sound at all the program goes on silently, and whatever SDL's
// audio meets, nothing of it reaches stdout or stderr: they are the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/backends/desktop/desktop_speaker.h"
#include "platform/backends/desktop/process_environment.h"
#include "platform/backends/sdl_audio/sdl_audio_output.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {
namespace {

// Everything written to file descriptors 1 and 2 while it lives.
class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()), saved_out_(dup(1)), saved_err_(dup(2)) {
    std::fflush(nullptr);
    dup2(fileno(file_), 1);
    dup2(fileno(file_), 2);
  }
  ~CapturedOutput() {
    Stop();
    std::fclose(file_);
  }
  std::string Stop() {
    if (saved_out_ >= 0) {
      std::fflush(nullptr);
      dup2(saved_out_, 1);
      dup2(saved_err_, 2);
      close(saved_out_);
      close(saved_err_);
      saved_out_ = saved_err_ = -1;
    }
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
    return text;
  }

 private:
  std::FILE* file_;
  int saved_out_, saved_err_;
};

struct NoSound : AudioSource {
  void Start(int, int) override { started = true; }
  void Fill(float*, int, std::int64_t) override {}
  bool started = false;
};

struct Setting {
  const char* name;
  const char* driver;
  const char* device;  // AUDIODEV, or nullptr
  bool opens;
  const char* server = nullptr;  // PULSE_SERVER, or nullptr
};

class AudioSetting : public ::testing::TestWithParam<Setting> {};

TEST_P(AudioSetting, SpeakerGoesOnAndTheConsoleStaysClean) {
  const Setting& setting = GetParam();
  const std::string disk_file = ::testing::TempDir() + "zodaruv_missing_device_test.raw";
  SetProcessEnvironment();  // as the program's entry does
  if (*setting.driver)
    setenv("SDL_AUDIODRIVER", setting.driver, 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
  if (setting.device)
    setenv("AUDIODEV", setting.device, 1);
  else
    unsetenv("AUDIODEV");
  if (setting.server)
    setenv("PULSE_SERVER", setting.server, 1);
  else
    unsetenv("PULSE_SERVER");

  CapturedOutput captured;
  {
    NoSound source;
    SdlAudio audio(false);
    const auto output = audio.Open(source);
    EXPECT_EQ(output != nullptr, setting.opens);
    EXPECT_EQ(source.started, setting.opens);
  }
  {
    auto speaker = OpenDesktopSpeaker();
    ASSERT_NE(speaker, nullptr);
    // More changes than the queue holds, while the device opens or fails.
    for (int i = 0; i < 5000; ++i) speaker->Set(i % 2 ? 0 : 2711, HostClockNs());
    // And once it plays, if it does.
    for (int i = 0; i < 200 && setting.opens && speaker->Stats().output.empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(speaker->Stats().output.empty(), !setting.opens);
    for (int i = 0; i < 5000; ++i) speaker->Set(i % 2 ? 0 : 2711, HostClockNs());
  }
  const std::string text = captured.Stop();
  EXPECT_EQ(text, "") << "written to the console";
  std::remove(disk_file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Drivers, AudioSetting,
                         ::testing::Values(Setting{"no_such_driver", "zodaruv_no_such_driver", nullptr, false},
                                           Setting{"alsa_no_such_device", "alsa", "zodaruv_no_such_device", false},
                                           Setting{"disk_driver_announces_itself", "disk", nullptr, true},
                                           // SDL's pick: the server's own stream is tried first.
                                           Setting{"no_sound_server", "", "zodaruv_no_such_device", false,
                                                   "unix:/nonexistent/zodaruv/native"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zodaruv
