#include "tests/support/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <stdexcept>

namespace zodaruv {
namespace {

// Samples between an edge's centre and the flat level it is judged against:
// past most of the band-limited edge's ringing, well inside a half-cycle of
// the highest key-map tone.
constexpr int kLevelOffset = 7;
constexpr int kLevelSpan = 5;
// Samples below the level threshold that still count as an edge's crossing.
constexpr int kMaxCrossing = 3;

double MeanLevel(const std::vector<float>& x, long from) {
  double sum = 0;
  int n = 0;
  for (long i = from; i < from + kLevelSpan; ++i)
    if (i >= 0 && i < static_cast<long>(x.size())) sum += x[i], ++n;
  return n ? sum / n : 0;
}

// The recording between samples, by windowed-sinc interpolation: the
// speaker's edges are band-limited but steep, so a polynomial through a few
// samples misses their centres by a few hundredths of a sample.
double ValueAt(const std::vector<float>& x, double t) {
  constexpr int kTaps = 32;
  const long base = static_cast<long>(std::floor(t));
  double sum = 0;
  for (long k = base - kTaps + 1; k <= base + kTaps; ++k) {
    if (k < 0 || k >= static_cast<long>(x.size())) continue;
    const double d = t - k;
    const double r = d / kTaps;
    const double window =
        r <= -1 || r >= 1 ? 0 : std::cos(std::numbers::pi / 2 * r) * std::cos(std::numbers::pi / 2 * r);
    const double sinc = d == 0 ? 1 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
    sum += x[k] * sinc * window;
  }
  return sum;
}

// Where, between samples i and i + 1, the recording meets `level`.
double CrossingBetween(const std::vector<float>& x, long i, double level) {
  double lo = i, hi = i + 1;
  const bool rising = x[i + 1] > x[i];
  for (int k = 0; k < 30; ++k) {
    const double mid = (lo + hi) / 2;
    ((ValueAt(x, mid) < level) == rising ? lo : hi) = mid;
  }
  return (lo + hi) / 2 - i;
}

// Centre of the step between samples `last_before` and `first_after`: where
// the signal crosses halfway between the flat levels on either side.

double StepCentre(const std::vector<float>& x, long last_before, long first_after, double before, double after) {
  const double mid = (before + after) / 2;
  const double sign = after > before ? 1 : -1;
  const long n = static_cast<long>(x.size());
  for (long i = std::max(0L, last_before - 2); i <= first_after + 2 && i + 1 < n; ++i) {
    const double a = sign * (x[i] - mid), b = sign * (x[i + 1] - mid);
    if (a < 0 && b >= 0) return i + CrossingBetween(x, i, mid);
  }
  return (last_before + first_after) / 2.0;
}

bool SameHalfCycle(double a, double b) { return std::abs(a - b) <= 0.5 + 0.002 * std::max(a, b); }

struct Run {
  long first, last;                       // loud samples
  double start_level = 0, end_level = 0;  // flat level after its first edge, before its last
};

// A half-cycle cut short by a stop has no flat stretch of its own; the
// square wave's levels are symmetric, so it takes its neighbour's, negated.
void MeasureLevels(const std::vector<float>& x, std::vector<Run>& runs, std::size_t from, std::size_t to) {
  auto is_long = [](const Run& r) { return r.last - r.first + 1 >= 2 * kLevelOffset + kLevelSpan + 1; };
  for (std::size_t k = from; k <= to; ++k) {
    Run& r = runs[k];
    if (is_long(r)) {
      r.start_level = MeanLevel(x, r.first + kLevelOffset);
      r.end_level = MeanLevel(x, r.last - kLevelOffset - kLevelSpan + 1);
    } else if (k > from && is_long(runs[k - 1])) {
      r.start_level = r.end_level = -runs[k - 1].end_level;
    } else if (k < to && is_long(runs[k + 1])) {
      r.start_level = r.end_level = -MeanLevel(x, runs[k + 1].first + kLevelOffset);
    } else {
      double sum = 0;
      for (long i = r.first; i <= r.last; ++i) sum += x[i];
      r.start_level = r.end_level = sum / (r.last - r.first + 1);
    }
  }
}

// A tone whose edges are edges[from..last] (a half-cycle ending at each but
// the first) and which sounds until `end`.
ToneSegment Segment(const std::vector<double>& edges, std::size_t from, std::size_t last, double end, int rate) {
  ToneSegment s;
  s.edges.assign(edges.begin() + from, edges.begin() + last + 1);
  s.onset = s.edges.front();
  s.length = end - s.onset;
  s.periods = static_cast<int>((s.edges.size() - 1) / 2);
  if (s.periods > 0) s.frequency = rate * s.periods / (s.edges[2 * s.periods] - s.onset);
  return s;
}

// Splits one stretch of sound at breaks in its half-cycles.
void SplitAtBreaks(const std::vector<double>& edges, double stop, int rate, std::vector<ToneSegment>& out) {
  std::size_t start = 0;
  for (std::size_t i = start + 2; i < edges.size(); ++i) {
    auto half = [&](std::size_t k) { return edges[k] - edges[k - 1]; };
    if (i < start + 3 || SameHalfCycle(half(i), half(i - 2))) continue;
    // A new pitch keeps its own pattern from the edge before; a restart
    // begins at this edge.
    const bool new_pitch = i + 2 < edges.size() && SameHalfCycle(half(i + 2), half(i));
    const std::size_t split = new_pitch ? i - 1 : i;
    out.push_back(Segment(edges, start, i - 1, edges[split], rate));
    if (new_pitch) out.back().edges.pop_back();  // the next tone's first edge
    start = split;
    i = start + 2;
  }
  out.push_back(Segment(edges, start, edges.size() - 1, stop, rate));
}

// A stop soon after an edge leaves a half-cycle too short to have a level of
// its own: the two band-limited steps blur, and neither crossing can be
// trusted. The area under the signal can, as the steps keep it: the stop is
// where the ideal square wave, flipping from `level` to `flipped` at the
// `edge` its period predicts, then going to `after`, encloses the same area
// as the samples from a little before the edge to a little after `stop`.
double StopByArea(const std::vector<float>& x, double edge, double level, double flipped, double after, double stop) {
  const long from = static_cast<long>(std::floor(edge)) - 12, to = static_cast<long>(std::floor(stop)) + 12;
  if (from < 0 || to >= static_cast<long>(x.size())) return stop;
  const double t_a = from + 0.5, t_b = to + 0.5;
  double area = 0;
  for (long i = from + 1; i <= to; ++i) area += x[i];
  return (area - level * (edge - t_a) + flipped * edge - after * t_b) / (flipped - after);
}

}  // namespace

std::vector<ToneSegment> FindTones(const std::vector<float>& x, int sample_rate) {
  std::vector<ToneSegment> tones;
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::abs(v));
  if (peak < 1e-3f) return tones;
  // The tone's flat tops are within a few per cent of the peak; its tail
  // after a stop and the crossings of its edges are far below this.
  const float threshold = 0.3f * peak;

  std::vector<Run> runs;
  for (long i = 0, n = static_cast<long>(x.size()); i < n; ++i) {
    if (std::abs(x[i]) < threshold) continue;
    long j = i;
    // An edge may cross the threshold between two samples: a run also ends
    // where the sign changes.
    while (j + 1 < n && std::abs(x[j + 1]) >= threshold && (x[j + 1] > 0) == (x[i] > 0)) ++j;
    runs.push_back({i, j});
    i = j;
  }

  for (std::size_t r = 0; r < runs.size();) {
    // The runs of one stretch of sound: joined by the crossings of edges.
    std::size_t k = r;
    while (k + 1 < runs.size()) {
      const long gap = runs[k + 1].first - runs[k].last - 1;
      const bool flips = (x[runs[k].last] > 0) != (x[runs[k + 1].first] > 0);
      if (gap > kMaxCrossing || !flips) break;
      ++k;
    }
    MeasureLevels(x, runs, r, k);
    const double silence_before = MeanLevel(x, runs[r].first - kLevelOffset - kLevelSpan);
    std::vector<double> edges{StepCentre(x, runs[r].first - 1, runs[r].first, silence_before, runs[r].start_level)};
    for (std::size_t e = r; e < k; ++e)
      edges.push_back(StepCentre(x, runs[e].last, runs[e + 1].first, runs[e].end_level, runs[e + 1].start_level));
    const double silence_after = MeanLevel(x, runs[k].last + 1 + kLevelOffset);
    double stop = StepCentre(x, runs[k].last, runs[k].last + 1, runs[k].end_level, silence_after);
    // The tone flipped just before it stopped: a half-cycle too short for a
    // level of its own, or one that never reached the threshold at all.
    const bool short_last = k > r && runs[k].last - runs[k].first + 1 < 2 * kLevelOffset + kLevelSpan + 1;
    bool hidden_flip = false;
    for (long i = runs[k].last + 1; i <= runs[k].last + 3 && i < static_cast<long>(x.size()); ++i)
      hidden_flip |= (x[i] > 0) != (x[runs[k].last] > 0) && std::abs(x[i]) >= 0.15f * peak;
    if ((short_last || hidden_flip) && edges.size() >= (short_last ? 4u : 3u)) {
      if (short_last) edges.pop_back();
      const std::size_t whole = short_last ? k - 1 : k;  // the last whole half-cycle
      const double level = runs[whole].end_level;
      // Every edge is a step of the same height, which the filter against
      // DC leaves alone while it lets the flat tops of low tones sag.
      const double step = runs[whole].start_level - runs[whole - 1].end_level;
      edges.push_back(edges.back() + (edges[edges.size() - 2] - edges[edges.size() - 3]));
      stop = StopByArea(x, edges.back(), level, level - step, silence_after, stop);
    }
    SplitAtBreaks(edges, stop, sample_rate, tones);
    r = k + 1;
  }
  return tones;
}

std::vector<float> ReadRawSamples(const std::string& path, const std::string& format, int channels) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int width = 0;
  if (format == "u8")
    width = 1;
  else if (format == "s16")
    width = 2;
  else if (format == "s32" || format == "f32")
    width = 4;
  else
    throw std::runtime_error("unknown sample format " + format + " (u8, s16, s32, f32)");
  if (channels < 1) throw std::runtime_error("channels must be at least 1");
  const std::size_t frame = static_cast<std::size_t>(width) * channels;
  std::vector<float> samples;
  samples.reserve(bytes.size() / frame);
  for (std::size_t at = 0; at + frame <= bytes.size(); at += frame) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    const std::uint32_t word = p[0] | (width > 1 ? p[1] << 8 : 0) |
                               (width > 2 ? (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24) : 0);
    float v = 0;
    if (format == "u8")
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    else if (format == "s16")
      v = static_cast<std::int16_t>(word) / 32768.0f;
    else if (format == "s32")
      v = static_cast<float>(static_cast<std::int32_t>(word) / 2147483648.0);
    else
      std::memcpy(&v, &word, sizeof v);
    samples.push_back(v);
  }
  return samples;
}

}  // namespace zodaruv
