// One way out for the speaker's samples: a stream on a sound server, or a
// device. The speaker drives one at a time and moves on when it fails.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backends/speaker/audio_source.h"
#include "platform/backends/speaker/speaker_stats.h"

namespace zodaruv {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // From any thread: something is due, so a resting stream must run.
  virtual void Wake() {}
  // It went away or was refused: nothing more will play through it.
  virtual bool Failed() const = 0;
  // It tells its source of its loss (AudioSource::Lost) as it fails, so
  // nobody need look at Failed meanwhile.
  virtual bool TellsOfLoss() const { return false; }
  // Its own counts, into the speaker's.
  virtual void AddStats(SpeakerStats& /*stats*/) const {}
};

// What one attempt to open an output came to.
struct Opened {
  std::unique_ptr<AudioOutput> output;  // null: not this time
  // A server is there and did not answer in time. The outputs after this
  // one would reach the same server by another road (SDL's drivers, ALSA's
  // plugin for it) and wait on it in turn, so they are not tried.
  bool unanswered = false;
};

// A kind of output the speaker may open, on the speaker's own thread; an
// attempt may take as long as its own timeout.
struct OutputKind {
  std::string name;
  std::function<Opened(AudioSource& source)> open;
};

}  // namespace zodaruv
