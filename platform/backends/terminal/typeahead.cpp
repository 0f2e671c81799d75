#include "platform/backends/terminal/typeahead.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zodaruv {

void Typeahead::Feed(KeyDecoder& decoder, std::string_view bytes, std::vector<TypedKeys>& out) {
  std::vector<Key> keys;
  for (const char byte : bytes) {
    decoder.Feed(std::string_view(&byte, 1), keys);
    held_ += byte;
    if (!keys.empty()) {
      // A byte that ends a sequence by beginning the next one is the next's.
      const bool begins_next = decoder.Pending();
      std::string run = held_;
      if (begins_next) run.pop_back();
      held_ = begins_next ? std::string(1, byte) : std::string();
      out.push_back({std::move(run), std::move(keys)});
      keys.clear();
    } else if (!decoder.Pending()) {
      held_.clear();  // a sequence that is no key
    }
  }
}

void Typeahead::TimeoutElapsed(KeyDecoder& decoder, std::vector<TypedKeys>& out) {
  std::vector<Key> keys;
  decoder.TimeoutElapsed(keys);
  if (!keys.empty()) out.push_back({held_, std::move(keys)});
  held_.clear();
}

void Typeahead::Delivered(TypedKeys typed, std::size_t accepted) {
  if (accepted == 0) return;
  // A run partly dropped keeps only what the buffer took as its own.
  delivered_.push_back({accepted == typed.keys.size() ? std::move(typed.bytes) : std::string(), accepted});
  std::size_t keys = 0;
  for (const Run& run : delivered_) keys += run.keys;
  while (keys - delivered_.front().keys >= KeyBuffer::kCapacity) {
    keys -= delivered_.front().keys;
    delivered_.pop_front();
  }
}

std::string Typeahead::Unread(std::size_t waiting) const {
  std::string bytes;
  std::size_t first = delivered_.size();
  std::size_t counted = 0;
  while (first > 0 && counted + delivered_[first - 1].keys <= waiting) {
    --first;
    counted += delivered_[first].keys;
  }
  for (std::size_t i = first; i < delivered_.size(); ++i) bytes += delivered_[i].bytes;
  return bytes + held_;
}

std::string ReadQueued(int fd) {
  std::string bytes;
  pollfd ready{fd, POLLIN, 0};
  char chunk[256];
  while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

bool GiveBackToTerminal(int fd, std::string_view bytes) {
  for (const char byte : bytes)
    if (ioctl(fd, TIOCSTI, &byte) != 0) return false;
  return true;
}

}  // namespace zodaruv
