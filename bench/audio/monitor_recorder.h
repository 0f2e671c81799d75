// What the sound-server figures share: the sink's monitor recorded by parec
// and read in this process, each read stamped on arrival, so that a sample
// can be put on the host's clock; where the notes start in it; a summary of
// latencies as "name value" lines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace zodaruv {

constexpr int kMonitorRate = 48000;

class MonitorRecorder {
 public:
  // Starts parec on the default sink's monitor (48 kHz mono float).
  MonitorRecorder();
  ~MonitorRecorder();
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // Waits up to `seconds` for the first samples (parec can take a second
  // or more to deliver them); false if none came.
  bool WaitStarted(double seconds);
  // Ends the recording; `samples` is complete after it.
  void Stop();
  // Host time (HostClockNs) at which recorded sample `s` was rendered, as
  // far as the arrivals tell. The recording's clock drifts against the
  // host's by a millisecond or more a second, so one offset for the whole
  // run will not do: the earliest line through arrivals within a second.
  double TimeNs(double s) const;

  std::vector<float> samples;

 private:
  void Read();
  struct Arrival {
    std::int64_t at_ns;
    double end;  // samples recorded up to this arrival
  };
  std::FILE* pipe_ = nullptr;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> total_{0};
  std::vector<char> pending_;
  std::vector<Arrival> arrivals_;
};

// Where each note starts: the first loud sample after a silence of at least
// `quiet` samples. Blind to the waveform, so a plain square wave counts too,
// and a dropout inside a note (shorter than the gap) does not start another.
std::vector<double> NoteStarts(const std::vector<float>& samples, int quiet);

// Prints PREFIX_min_ms, _median_ms, _max_ms, _deviation_ms (standard); nothing
// for no values.
void PrintLatencies(const std::string& prefix, const std::vector<double>& ms);

}  // namespace zodaruv
