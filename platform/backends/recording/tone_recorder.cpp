#include "platform/backends/recording/tone_recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zodaruv {
namespace {

// How far behind the file may fall: what a process killed outright loses.
constexpr auto kWriteEvery = std::chrono::milliseconds(10);
// Changes come stamped up to kLatestStampNs in the past: the writer leaves
// that much, and a margin, to be written once they are in.
constexpr std::int64_t kHoldBackNs = 2 * ToneRecorder::kLatestStampNs;

std::int16_t ToPcm(float sample) {
  return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

ToneRecorder::ToneRecorder(std::unique_ptr<WavFile> file, std::int64_t start_ns, Clock clock)
    : start_ns_(start_ns), clock_(clock), file_(std::move(file)), rendered_until_ns_(start_ns) {
  writer_ = std::thread([this] { WriterLoop(); });
}

ToneRecorder::~ToneRecorder() { Finish(); }

void ToneRecorder::Set(std::uint32_t divisor, std::int64_t at_ns) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  // The writer holds back further than a stamp can lie in the past, so this
  // only guards the order.
  const std::int64_t earliest = pending_.empty() ? rendered_until_ns_ : pending_.back().at_ns;
  pending_.push_back({std::max(at_ns, earliest), divisor});
}

void ToneRecorder::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (!finished_) {
      CatchUpLocked(clock_());
      finished_ = true;
      if (file_) error_ = file_->Error();
      file_.reset();
    }
  }
  wake_.notify_all();
  if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
}

std::string ToneRecorder::Error() {
  std::lock_guard lock(mutex_);
  return file_ ? file_->Error() : error_;
}

void ToneRecorder::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    if (wake_.wait_for(lock, kWriteEvery, [this] { return finished_; })) break;
    CatchUpLocked(clock_() - kHoldBackNs);
  }
}

double ToneRecorder::SampleAt(std::int64_t t_ns) const {
  return static_cast<double>(t_ns - start_ns_) * kSampleRate / 1e9;
}

void ToneRecorder::CatchUpLocked(std::int64_t until_ns) {
  if (!file_ || !file_->Error().empty() || until_ns <= rendered_until_ns_) return;
  // Each change goes in as the wave reaches it, so none lies further ahead
  // of the wave than it can take.
  const auto render_to = [&](double at) {
    while (true) {
      const std::int64_t frames = static_cast<std::int64_t>(std::floor(at)) - wave_.Position();
      if (frames <= 0) return true;
      const int n = static_cast<int>(std::min<std::int64_t>(frames, SquareWave::kMaxBlock));
      rendered_.resize(n);
      wave_.Render(rendered_.data(), n);
      samples_.resize(n);
      std::transform(rendered_.begin(), rendered_.end(), samples_.begin(), ToPcm);
      if (!file_->Append(samples_)) return false;
    }
  };
  std::size_t taken = 0;
  for (; taken < pending_.size() && pending_[taken].at_ns <= until_ns; ++taken) {
    const double at = std::max(SampleAt(pending_[taken].at_ns), 0.0);
    if (!render_to(at)) return;
    wave_.Change(at, pending_[taken].divisor);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
  render_to(SampleAt(until_ns));
  rendered_until_ns_ = until_ns;
}
}  // namespace zodaruv
