// Speaker changes on their way from the program's thread to the audio
// callback: a single-producer, single-consumer ring that never blocks either.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/speaker.h"

namespace zodaruv {

class ToneQueue {
 public:
  // Producer. When the consumer has fallen a whole ring behind (a device that
  // stopped calling back), only the latest change is kept beyond the ring, so
  // the speaker still ends in the state last asked for.
  void Push(ToneChange change) {
    const std::uint32_t tail = tail_.load(std::memory_order_relaxed);
    if (overflow_.load(std::memory_order_acquire) != 0 || tail - head_.load(std::memory_order_acquire) == kSize) {
      overflow_.store(std::uint64_t{change.divisor} | kOverflowFlag, std::memory_order_release);
      return;
    }
    ring_[tail % kSize] = change;
    tail_.store(tail + 1, std::memory_order_release);
  }

  // Consumer: the oldest change not yet taken, left in place.
  std::optional<ToneChange> Peek() {
    if (pending_overflow_) return pending_overflow_;
    const std::uint32_t head = head_.load(std::memory_order_relaxed);
    if (head != tail_.load(std::memory_order_acquire)) return ring_[head % kSize];
    const std::uint64_t overflow = overflow_.exchange(0, std::memory_order_acq_rel);
    if (overflow == 0) return std::nullopt;
    // Its moment is lost: a stamp far in the past makes it take effect at once.
    pending_overflow_ = ToneChange{0, static_cast<std::uint32_t>(overflow & ~kOverflowFlag)};
    return pending_overflow_;
  }
  void Pop() {
    if (pending_overflow_) {
      pending_overflow_.reset();
      return;
    }
    head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }
  bool Empty() const {
    return !pending_overflow_ && head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire) &&
           overflow_.load(std::memory_order_acquire) == 0;
  }

 private:
  static constexpr std::uint32_t kSize = 1024;
  static constexpr std::uint64_t kOverflowFlag = std::uint64_t{1} << 32;
  std::array<ToneChange, kSize> ring_{};
  std::atomic<std::uint32_t> head_{0}, tail_{0};
  std::atomic<std::uint64_t> overflow_{0};
  std::optional<ToneChange> pending_overflow_;  // consumer only
};

}  // namespace zodaruv
