/*
 * A bounded queue of keys and a break flag, both guarded by mutex_. Push and RaiseBreak change
 * them and finish in Wake, which rouses WaitUntil and then the waker. The break takes no room in
 * the queue: it is recorded even when the buffer is full, and Clear leaves it standing.
 */
#include "platform/key_buffer.h"

namespace zodaruv {

bool KeyBuffer::Push(Key key, Source source) {
  std::unique_lock lock(mutex_);
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back({key, source});
  Wake(lock);
  return true;
}

std::optional<Key> KeyBuffer::Pop() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front().key;
  keys_.pop_front();
  return key;
}

void KeyBuffer::Clear() {
  std::lock_guard lock(mutex_);
  keys_.clear();
}

std::size_t KeyBuffer::Size() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

std::size_t KeyBuffer::Waiting(Source source) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const Entry& entry : keys_) n += entry.source == source ? 1 : 0;
  return n;
}

void KeyBuffer::RaiseBreak() {
  std::unique_lock lock(mutex_);
  break_ = true;
  Wake(lock);
}

bool KeyBuffer::BreakRaised() const {
  std::lock_guard lock(mutex_);
  return break_;
}

void KeyBuffer::ClearBreak() {
  std::lock_guard lock(mutex_);
  break_ = false;
}

void KeyBuffer::WaitUntil(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  // Tested before sleeping as well, so a key pushed earlier ends the wait at once.
  auto ready = [this] { return !keys_.empty() || break_; };
  if (deadline)
    changed_.wait_until(lock, *deadline, ready);
  else
    changed_.wait(lock, ready);
}

void KeyBuffer::SetWaker(std::function<void()> waker) {
  std::lock_guard lock(waker_mutex_);
  waker_ = std::move(waker);
}

void KeyBuffer::Wake(std::unique_lock<std::mutex>& lock) {
  // The caller's lock is given up here, so guarded state must not be touched after Wake returns.
  lock.unlock();
  changed_.notify_all();
  std::lock_guard waking(waker_mutex_);
  if (waker_) waker_();
}

}  // namespace zodaruv
