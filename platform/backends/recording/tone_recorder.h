// --record: the speaker's tones rendered into a WAV file on the program's
// own clock, 48 kHz mono, silence and all, from the moment recording starts.
// A thread of its own writes what has been played every few milliseconds,
// holding back only as far as a change may be stamped in the past, so the
// file is never more than a few tens of milliseconds behind; Finish brings
// it up to the moment it is called and is for every way out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/recording/wav_file.h"
#include "platform/speaker.h"
#include "platform/tone/square_wave.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {

class ToneRecorder {
 public:
  static constexpr int kSampleRate = 48000;

  // The host's steady clock, in nanoseconds, as the speaker stamps its changes.
  using Clock = std::int64_t (*)();

  // Starts at host time `start_ns`.
  ToneRecorder(std::unique_ptr<WavFile> file, std::int64_t start_ns, Clock clock = HostClockNs);
  ~ToneRecorder();  // Finish
  ToneRecorder(const ToneRecorder&) = delete;
  ToneRecorder& operator=(const ToneRecorder&) = delete;

  // The speaker counts `divisor` (0: silent) from host time `at_ns`, as the
  // speaker was told: at most kLatestStampNs before now.
  void Set(std::uint32_t divisor, std::int64_t at_ns);
  static constexpr std::int64_t kLatestStampNs = 10'000'000;
  // Everything up to now written and the file closed; later changes are
  // not recorded. Any thread, more than once.
  void Finish();
  // Why the recording stopped before the end, or empty.
  std::string Error();

 private:
  void WriterLoop();
  // Renders and writes up to host time `until_ns`; under mutex_.
  void CatchUpLocked(std::int64_t until_ns);
  double SampleAt(std::int64_t t_ns) const;

  const std::int64_t start_ns_;
  const Clock clock_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool finished_ = false;
  std::unique_ptr<WavFile> file_;
  std::string error_;  // once finished
  std::vector<ToneChange> pending_;
  std::int64_t rendered_until_ns_;  // on the host clock
  SquareWave wave_{kSampleRate};
  std::vector<float> rendered_;
  std::vector<std::int16_t> samples_;
  std::thread writer_;
};

}  // namespace zodaruv
