// Key to sound of a program that runs by itself (the built zodaruv, or the
// floor client), printed, never judged: keys pressed through XTEST into its
// window, the default sink's monitor recorded, each press set against the
// first loud sample of its note there. Prints "name value" lines.
//
//   key_to_sink_figures WINDOW NOTES PERIOD_MS NOTE_MS [NOTES_FILE]
//
// WINDOW: the X window id to type into (focus is put there). NOTE_MS: how
// long each note should last (the program's wait), or the waits a printed
// coefficient allows, "199,200": the one nearest the notes' median length. A note is cut when the
// sound stops inside it (the graph or the stream ran empty), of the wrong
// length when it lasts more than a sample more or less than NOTE_MS, short
// (of those) when it lost more than 16 samples with no silence left. Each
// note's figures go to NOTES_FILE too, one line each: latency in ms, length
// error in samples, cut by silence (0/1), or "- - 1" for a note that never sounded.
// Needs DISPLAY and a running sound server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/audio/monitor_recorder.h"
#include "bench/program/key_presses.h"
#include "platform/tone/stream_clock.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

// Presses `notes` keys in turn into `window`, one every `period`; the time
// each press was sent.
std::vector<std::int64_t> Type(Window window, int notes, std::chrono::milliseconds period) {
  std::vector<std::int64_t> sent;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return sent;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  sent = PressKeysInTurn(display, notes, period);
  XCloseDisplay(display);
  return sent;
}

int Run(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: %s WINDOW NOTES PERIOD_MS NOTE_MS [NOTES_FILE]\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int notes = std::atoi(argv[2]);
  const std::chrono::milliseconds period(std::atoi(argv[3]));
  // NOTE_MS may name the waits a printed coefficient allows ("199,200"):
  // the one nearest the notes' median length is the wait judged against.
  std::vector<double> candidates;
  for (const char* c = argv[4]; *c;) {
    char* next = nullptr;
    candidates.push_back(std::strtod(c, &next));
    if (next == c) return 2;
    c = *next == ',' ? next + 1 : next;
  }
  const double note_ms = candidates.back();
  MonitorRecorder recorder;
  if (!recorder.WaitStarted(10)) {
    std::fprintf(stderr, "the sink's monitor gave no samples\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int64_t> sent = Type(window, notes, period);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  recorder.Stop();
  if (sent.size() != static_cast<std::size_t>(notes)) return 1;

  // A note's start: loud after a silence of at least a quarter of the gap
  // between notes; a split inside a note is far shorter.
  const int quiet = std::max(48, static_cast<int>((period.count() - note_ms) * kMonitorRate / 4000));
  const std::vector<double> starts = NoteStarts(recorder.samples, quiet);
  const std::vector<ToneSegment> tones = FindTones(recorder.samples, kMonitorRate);
  struct Note {
    bool sounded = false, cut = false;
    double latency = 0, length = 0;
  };
  std::vector<Note> found(static_cast<std::size_t>(notes));
  std::vector<double> latencies, lengths;
  int missing = 0, cut = 0, wrong = 0;
  std::size_t s = 0, t = 0;
  for (int i = 0; i < notes; ++i) {
    Note& note = found[static_cast<std::size_t>(i)];
    const double from = static_cast<double>(sent[static_cast<std::size_t>(i)]) - 5e6;
    // Up to the next press, which may come a little sooner than a period on.
    const double until = i + 1 < notes ? static_cast<double>(sent[static_cast<std::size_t>(i) + 1]) - 5e6
                                       : from + static_cast<double>(period.count()) * 1e6;
    while (s < starts.size() && recorder.TimeNs(starts[s]) < from) ++s;
    if (s == starts.size() || recorder.TimeNs(starts[s]) >= until) {
      ++missing;
      continue;
    }
    const double start = starts[s];
    const double end = s + 1 < starts.size() ? starts[s + 1] : static_cast<double>(recorder.samples.size());
    // The tones found between this note's start and the next.
    while (t < tones.size() && tones[t].onset + 1 < start) ++t;
    std::size_t pieces = 0;
    bool gap = false;
    double first = start, last = start;
    for (std::size_t k = t; k < tones.size() && tones[k].onset < end - 2; ++k) {
      if (pieces == 0) first = tones[k].onset;
      // Pieces that touch are one note (the finder splits where the pattern
      // of half-cycles changes); silence between them is a cut.
      if (pieces > 0 && tones[k].onset - last > 1) gap = true;
      last = tones[k].onset + tones[k].length;
      ++pieces;
    }
    // One whole note's samples, for the spectrum's picture.
    if (const char* path = std::getenv("NOTE_SAMPLES_FILE"); path && *path && i == 2 && pieces > 0 && !gap)
      if (std::FILE* raw = std::fopen(path, "wb")) {
        std::fwrite(recorder.samples.data() + static_cast<std::ptrdiff_t>(first), sizeof(float),
                    static_cast<std::size_t>(last - first), raw);
        std::fclose(raw);
      }
    note.sounded = true;
    note.latency = (recorder.TimeNs(start) - static_cast<double>(sent[static_cast<std::size_t>(i)])) / 1e6;
    note.length = last - first;
    note.cut = pieces == 0 || gap;
    latencies.push_back(note.latency);
    if (!note.cut) lengths.push_back(note.length);
    cut += note.cut;
    ++s;
  }
  std::sort(lengths.begin(), lengths.end());
  double judged = note_ms;
  if (!lengths.empty()) {
    const double median_ms = lengths[lengths.size() / 2] * 1000 / kMonitorRate;
    for (double c : candidates)
      if (std::abs(c - median_ms) < std::abs(judged - median_ms)) judged = c;
  }
  const double wanted = judged * kMonitorRate / 1000;
  double worst = 0;
  // Shorter by more than a third of the smallest quantum a graph runs at:
  // samples lost on their way to the sink, with no silence in their place.
  constexpr double kShortSamples = 16;
  int shortened = 0;
  std::FILE* out = argc == 6 ? std::fopen(argv[5], "w") : nullptr;
  for (const Note& note : found) {
    if (!note.sounded) {
      if (out) std::fprintf(out, "- - 1\n");
      continue;
    }
    const double error = note.length - wanted;
    if (!note.cut && std::abs(error) > 1) ++wrong;
    if (!note.cut && error < -kShortSamples) ++shortened;
    if (!note.cut) worst = std::max(worst, std::abs(error));
    if (out) std::fprintf(out, "%.3f %.2f %d\n", note.latency, error, note.cut ? 1 : 0);
  }
  if (out) std::fclose(out);
  std::printf("notes %d\n", notes);
  std::printf("note_ms_judged %.0f\n", judged);
  PrintLatencies("key_to_sound", latencies);
  std::printf("notes_missing %d\n", missing);
  std::printf("notes_cut %d\n", cut + missing);
  std::printf("notes_wrong_length %d\n", wrong);
  std::printf("notes_short %d\n", shortened);
  std::printf("note_length_worst_error_samples %.1f\n", worst);
  std::printf("notes_cut_or_wrong_per_1000 %.1f\n", 1000.0 * (cut + missing + wrong) / notes);
  return 0;
}

}  // namespace
}  // namespace zodaruv

int main(int argc, char** argv) { return zodaruv::Run(argc, argv); }
