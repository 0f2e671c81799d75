/*
 * Keeps one sound output open and feeds it tones. A follower thread opens outputs through OpenOne,
 * sleeps while one plays, and replaces it once it fails. Opening an output calls back into Start,
 * which builds the renderer and lets Set queue changes; the output's thread then pulls samples
 * through Fill. The mutex guards the output pointer and its counts, while atomics carry the flags
 * and the late count between threads.
 */
#include "platform/backends/speaker/speaker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zodaruv {

Speaker::Speaker(std::vector<OutputKind> outputs)
    : kinds_(std::move(outputs)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  follower_ = std::thread([this] { Follow(); });
}

Speaker::~Speaker() {
  // Stored before the wake, so the follower, once woken, sees it and leaves its loop.
  stop_.store(true, std::memory_order_release);
  WakeFollower();
  follower_.join();
  // Closed before the renderer goes.
  output_.reset();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void Speaker::WakeFollower() {
  const std::uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

void Speaker::WaitForWake(int timeout_ms) {
  pollfd wake{wake_fd_, POLLIN, 0};
  if (poll(&wake, 1, timeout_ms) > 0) {
    // Reading sets the eventfd's count back to zero, so several wakes end one wait; one sent
    // before the poll still ends it.
    std::uint64_t count = 0;
    (void)!read(wake_fd_, &count, sizeof count);
  }
}

void Speaker::Set(std::uint32_t divisor, std::int64_t at_ns) {
  // With nothing playing the change would only be taken, late, by the next
  // output to start; that one starts silent instead.
  if (!playing_.load(std::memory_order_acquire)) return;
  queue_.Push({at_ns, divisor});
  std::lock_guard lock(mutex_);
  // The lock keeps the follower from taking the output away during the call.
  if (output_) output_->Wake();
}

SpeakerStats Speaker::Stats() const {
  SpeakerStats stats;
  stats.changes_late = late_.load(std::memory_order_relaxed);
  std::lock_guard lock(mutex_);
  if (output_ && playing_.load(std::memory_order_acquire)) stats.output = output_name_;
  stats.outputs_opened = opened_;
  stats.outputs_lost = outputs_lost_;
  if (output_) output_->AddStats(stats);
  return stats;
}

void Speaker::Follow() {
  while (!stop_.load(std::memory_order_acquire)) {
    // Only this thread changes output_.
    std::unique_ptr<AudioOutput> failed;
    {
      std::lock_guard lock(mutex_);
      if (output_ && output_->Failed()) {
        // Moved out under the lock but destroyed after it, so Set and Stats do not wait for the
        // closing.
        failed = std::move(output_);
        ++outputs_lost_;
      }
    }
    if (failed) {
      playing_.store(false, std::memory_order_release);
      std::fprintf(stderr, "zodaruv: sound lost: %s stopped playing\n", output_name_.c_str());
      failed.reset();
    } else if (output_) {
      WaitForWake(output_->TellsOfLoss() ? -1 : kLookMs);
      continue;
    }
    std::string name;
    // Opened without the lock, as an attempt may be slow.
    std::unique_ptr<AudioOutput> opened = OpenOne(name);
    if (!opened) {
      WaitForWake(kRetryMs);
      continue;
    }
    std::lock_guard lock(mutex_);
    output_ = std::move(opened);
    output_name_ = name;
    if (++opened_ > 1 || outputs_lost_ > 0) std::fprintf(stderr, "zodaruv: sound back through %s\n", name.c_str());
  }
}

std::unique_ptr<AudioOutput> Speaker::OpenOne(std::string& name) {
  // The limit starts at the largest size_t, so the whole list is tried; once entry 1 has opened,
  // only 0 and 1 are.
  for (std::size_t i = 0; i < kinds_.size() && i <= best_opened_; ++i) {
    Opened opened = kinds_[i].open(*this);
    if (opened.output && !opened.output->Failed()) {
      name = kinds_[i].name;
      best_opened_ = std::min(best_opened_, i);
      return std::move(opened.output);
    }
    // Closed first: the attempt may already have called Start and set the flag cleared next.
    opened.output.reset();
    playing_.store(false, std::memory_order_release);
    if (opened.unanswered) break;
  }
  return nullptr;
}

void Speaker::Start(int sample_rate, int device_frames) {
  Start(sample_rate, device_frames,
        [](int rate, int frames, ToneQueue& queue) { return std::make_unique<ToneRenderer>(rate, frames, queue); });
}

void Speaker::Start(int sample_rate, int device_frames, const RendererMaker& make) {
  // What was queued for an output that failed is long past.
  while (queue_.Peek()) queue_.Pop();
  renderer_ = make(sample_rate, device_frames, queue_);
  // Set last, so changes are accepted only once the old ones are drained and the renderer exists.
  playing_.store(true, std::memory_order_release);
}

void Speaker::Fill(float* out, int frames, std::int64_t now_ns) {
  late_.fetch_add(renderer_->Render(out, frames, now_ns).late, std::memory_order_relaxed);
}

bool Speaker::Idle() const { return renderer_->Idle(); }

void Speaker::Resume(std::int64_t now_ns) { renderer_->Resume(now_ns); }

void Speaker::CoverDeviceFrames(int device_frames) { renderer_->CoverDeviceFrames(device_frames); }

// Only wakes the follower, which closes the output on its own thread.
void Speaker::Lost() { WakeFollower(); }

}  // namespace zodaruv
