/*
 * Records through a parec child process whose raw output a reader thread collects, noting when
 * each piece arrived. The constructor starts both, and Stop joins the thread before closing the
 * pipe. Until then only total_ may be read from another thread; samples and arrivals_ have no
 * lock, so TimeNs and the analysis of samples belong after Stop. NoteStarts and PrintLatencies
 * work on plain vectors and need no recorder.
 */
#include "bench/audio/monitor_recorder.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>

#include "platform/tone/stream_clock.h"

namespace zodaruv {

MonitorRecorder::MonitorRecorder() {
  // Under PipeWire, no quantum of its own unless MONITOR_QUANTUM names one (a
  // number of frames), as the speaker asks none: the graph's quantum stays
  // as the service grants, whether the speaker's stream rests or plays, and
  // so does the recording's timeline.
  const char* asked = std::getenv("MONITOR_QUANTUM");
  const std::string quantum = asked && *asked ? std::string(asked) + "/" + std::to_string(kMonitorRate) : "";
  const std::string properties =
      quantum.empty() ? "" : "PULSE_PROP='pulse.min.frag=" + quantum + " pulse.min.quantum=" + quantum + "' ";
  const std::string command = properties +
                              "exec parec --device=@DEFAULT_MONITOR@ --latency-msec=2 --raw "
                              "--format=float32le --rate=48000 --channels=1 2>/dev/null";
  pipe_ = popen(command.c_str(), "r");
  // If popen fails no thread exists; pipe_ stays null, which makes WaitStarted return false and
  // Stop do nothing.
  if (pipe_) reader_ = std::thread([this] { Read(); });
}

MonitorRecorder::~MonitorRecorder() { Stop(); }

bool MonitorRecorder::WaitStarted(double seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pipe_ && total_.load() == 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pipe_ && total_.load() > 0;
}

void MonitorRecorder::Stop() {
  // Also covers a second call, as when the destructor follows an explicit Stop: the thread can be
  // joined only once.
  if (!pipe_) return;
  stop_ = true;
  reader_.join();
  pclose(pipe_);
  pipe_ = nullptr;
}

double MonitorRecorder::TimeNs(double s) const {
  double best = 1e300;
  for (const Arrival& a : arrivals_) {
    if (std::abs(a.end - s) > kMonitorRate) continue;
    // A late delivery can only raise this offset, so the smallest is nearest the truth. Ends 4800
    // at 105 ms and 9600 at 202 ms give 5 and 2 ms; sample 7200 is then put at 150 + 2 = 152 ms.
    best = std::min(best, a.at_ns - a.end * 1e9 / kMonitorRate);
  }
  return best + s * 1e9 / kMonitorRate;
}

void MonitorRecorder::Read() {
  std::vector<float> buffer(4096);
  const int fd = fileno(pipe_);
  while (!stop_) {
    // Plain read returns as soon as some bytes are there; a buffered fread would wait for the full
    // block and blur the arrival times.
    const ssize_t got = read(fd, buffer.data(), buffer.size() * sizeof(float));
    if (got <= 0) break;
    // Stamped before the copying below, so that its cost does not count as delay.
    const std::int64_t now = HostClockNs();
    // Whole samples only; a split sample is kept for the next read.
    pending_.insert(pending_.end(), reinterpret_cast<char*>(buffer.data()),
                    reinterpret_cast<char*>(buffer.data()) + got);
    const std::size_t whole = pending_.size() / sizeof(float);
    const float* f = reinterpret_cast<const float*>(pending_.data());
    samples.insert(samples.end(), f, f + whole);
    // With 10 bytes pending, two floats are taken and 2 bytes stay to begin the next one.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole * sizeof(float)));
    arrivals_.push_back({now, static_cast<double>(samples.size())});
    total_ = samples.size();
  }
}

std::vector<double> NoteStarts(const std::vector<float>& samples, int quiet) {
  std::vector<double> starts;
  // Far enough back that a loud sample at index 0 counts as a start.
  std::ptrdiff_t last_loud = -quiet - 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < 0.05f) continue;
    // With quiet 3, loud samples at 10 and 13 are one note; at 10 and 14, with three silent ones
    // between, they are two.
    if (static_cast<std::ptrdiff_t>(i) - last_loud > quiet) starts.push_back(static_cast<double>(i));
    last_loud = static_cast<std::ptrdiff_t>(i);
  }
  return starts;
}

void PrintLatencies(const std::string& prefix, const std::vector<double>& ms) {
  if (ms.empty()) return;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
  double var = 0;
  for (double l : sorted) var += (l - mean) * (l - mean);
  const char* p = prefix.c_str();
  std::printf("%s_min_ms %.2f\n", p, sorted.front());
  // For an even count this is the upper of the two middle values.
  std::printf("%s_median_ms %.2f\n", p, sorted[sorted.size() / 2]);
  std::printf("%s_max_ms %.2f\n", p, sorted.back());
  std::printf("%s_deviation_ms %.2f\n", p, std::sqrt(var / static_cast<double>(sorted.size())));
}

}  // namespace zodaruv
