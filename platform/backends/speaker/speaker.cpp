#include "platform/backends/speaker/speaker.h"

#include <chrono>
#include <cstdio>

namespace zodaruv {

Speaker::Speaker(std::vector<OutputKind> outputs) : kinds_(std::move(outputs)) {
  follower_ = std::thread([this] { Follow(); });
}

Speaker::~Speaker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  follower_.join();
  // Closed before the renderer goes.
  output_.reset();
}

void Speaker::Set(std::uint32_t divisor, std::int64_t at_ns) {
  // With nothing playing the change would only be taken, late, by the next
  // output to start; that one starts silent instead.
  if (!playing_.load(std::memory_order_acquire)) return;
  queue_.Push({at_ns, divisor});
  std::lock_guard lock(mutex_);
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
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (output_ && !output_->Failed()) {
      changed_.wait(lock, [this] { return stop_ || lost_; });
      lost_ = false;
      continue;
    }
    std::unique_ptr<AudioOutput> failed = std::move(output_);
    const bool was_playing = failed != nullptr;
    if (was_playing) ++outputs_lost_;
    lock.unlock();
    playing_.store(false, std::memory_order_release);
    if (was_playing) {
      std::fprintf(stderr, "zodaruv: sound lost: %s stopped playing\n", output_name_.c_str());
      failed.reset();
    }
    std::string name;
    std::unique_ptr<AudioOutput> opened = OpenOne(name);
    lock.lock();
    if (opened) {
      output_ = std::move(opened);
      output_name_ = name;
      if (++opened_ > 1 || outputs_lost_ > 0) std::fprintf(stderr, "zodaruv: sound back through %s\n", name.c_str());
      continue;
    }
    changed_.wait_for(lock, std::chrono::nanoseconds(kRetryNs), [this] { return stop_; });
  }
}

std::unique_ptr<AudioOutput> Speaker::OpenOne(std::string& name) {
  for (const OutputKind& kind : kinds_) {
    Opened opened = kind.open(*this);
    if (opened.output && !opened.output->Failed()) {
      name = kind.name;
      return std::move(opened.output);
    }
    opened.output.reset();
    playing_.store(false, std::memory_order_release);
    if (opened.unanswered) break;
  }
  return nullptr;
}

void Speaker::Start(int sample_rate, int device_frames) {
  // What was queued for an output that failed is long past.
  while (queue_.Peek()) queue_.Pop();
  renderer_ = std::make_unique<ToneRenderer>(sample_rate, device_frames, queue_);
  playing_.store(true, std::memory_order_release);
}

void Speaker::Fill(float* out, int frames, std::int64_t now_ns) {
  late_.fetch_add(renderer_->Render(out, frames, now_ns).late, std::memory_order_relaxed);
}

bool Speaker::Idle() const { return renderer_->Idle(); }

void Speaker::Resume(std::int64_t now_ns) { renderer_->Resume(now_ns); }

void Speaker::CoverDeviceFrames(int device_frames) { renderer_->CoverDeviceFrames(device_frames); }

void Speaker::QueueAtServer(int queued_frames) { renderer_->QueueAtServer(queued_frames); }

Rewritten Speaker::Rewrite(std::int64_t now_ns) {
  RenderReport report;
  const Rewritten rewritten = renderer_->Rewrite(now_ns, report);
  late_.fetch_add(report.late, std::memory_order_relaxed);
  return rewritten;
}

void Speaker::Lost() {
  {
    std::lock_guard lock(mutex_);
    lost_ = true;
  }
  changed_.notify_all();
}

}  // namespace zodaruv
