// audio_analyse FILE RATE FORMAT [CHANNELS]
//
// Lists the speaker tones in a raw recording, such as the file SDL's disk
// audio driver writes (SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE; the
// speaker writes mono f32 at 48000 Hz there).
//
//   FILE      raw little-endian samples, no header
//   RATE      sample rate in Hz
//   FORMAT    u8, s16, s32 or f32
//   CHANNELS  interleaved channels, default 1; only the first is analysed
//
// Output: one line per tone, in order, five fields separated by one space:
//
//   ONSET_SAMPLE LENGTH_SAMPLES LENGTH_MS FREQUENCY_HZ PERIODS
//
//   ONSET_SAMPLE    where its first edge is centred, in samples from the
//                   file's start, 2 decimals
//   LENGTH_SAMPLES  from the onset to the centre of its stop (or to the next
//                   tone's first edge when they touch), 2 decimals
//   LENGTH_MS       the same in milliseconds, 3 decimals
//   FREQUENCY_HZ    over its whole periods, 4 decimals; 0.0000 when it has
//                   less than one whole period
//   PERIODS         the number of whole periods measured
//
// Onsets, stops and edges are found to about 0.01 sample. Two limits: a stop
// that comes within about half a sample after one of the tone's edges may be
// put up to 0.6 sample early (the two steps cannot be told apart), and a
// tone restarted with no gap at all, from the level it stood at, is split
// only at its first edge after the restart.
//
// A silent file prints nothing. Exit status 0; 2 with a message on stderr for
// bad arguments or an unreadable file.
//
//   e.g.  audio_analyse /tmp/out.raw 48000 f32 | awk '{ print $5 }'
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "tests/support/tone_analysis.h"

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: %s FILE RATE FORMAT [CHANNELS]  (FORMAT: u8 s16 s32 f32)\n", argv[0]);
    return 2;
  }
  try {
    const int rate = std::stoi(argv[2]);
    const int channels = argc == 5 ? std::stoi(argv[4]) : 1;
    if (rate <= 0) throw std::runtime_error("the rate must be positive");
    const auto samples = zodaruv::ReadRawSamples(argv[1], argv[3], channels);
    for (const auto& tone : zodaruv::FindTones(samples, rate))
      std::printf("%.2f %.2f %.3f %.4f %d\n", tone.onset, tone.length, tone.length * 1000.0 / rate, tone.frequency,
                  tone.periods);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 2;
  }
  return 0;
}
