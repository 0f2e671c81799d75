// Finds the speaker's tones in a recording: where each starts and stops, to
// a fraction of a sample, and its pitch from its edges.
#pragma once

#include <string>
#include <vector>

namespace zodaruv {

struct ToneSegment {
  double onset = 0;           // sample (fractional) at the centre of its first edge
  double length = 0;          // samples, onset to the centre of its stop (or of the next tone's first edge)
  double frequency = 0;       // Hz over its whole periods; 0 if it has none
  int periods = 0;            // whole periods measured
  std::vector<double> edges;  // centres of its edges, the first at onset; the stop is not one
};

// A tone is a run of samples at the tone's level, apart from the short
// crossings of its edges. A new tone also starts where the pattern of
// half-cycles breaks: a change of pitch, or a restart with no gap to see.
std::vector<ToneSegment> FindTones(const std::vector<float>& samples, int sample_rate);

// Raw little-endian samples: "u8", "s16", "s32" or "f32"; of each frame of
// `channels` samples only the first is kept. Throws std::runtime_error.
std::vector<float> ReadRawSamples(const std::string& path, const std::string& format, int channels = 1);

}  // namespace zodaruv
