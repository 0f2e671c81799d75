// The keyboard buffer: keys typed while the program is busy wait here in
// order, as in the PC's BIOS buffer. The host owns it; its backends (the
// terminal's input thread, the window) push into it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace zodaruv {

// A key as the BIOS reported it: its character, or 0 and its scan code.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

inline Key CharKey(std::uint8_t ch) { return Key{ch, 0}; }
inline Key ScanKey(std::uint8_t scan) { return Key{0, scan}; }

class KeyBuffer {
 public:
  // The PC held 15 keys; past that they are dropped.
  static constexpr std::size_t kCapacity = 15;

  // Where a key came from, so that a backend can tell which of its keys the
  // program never read.
  enum class Source : std::uint8_t { kOther, kTerminal };

  // False when the buffer is full and the key was dropped.
  bool Push(Key key, Source source = Source::kOther);
  std::optional<Key> Pop();
  void Clear();
  std::size_t Size() const;
  // How many of the waiting keys came from source.
  std::size_t Waiting(Source source) const;

  // The break key: recorded here, acted on by the console at its next read
  // or output.
  void RaiseBreak();
  bool BreakRaised() const;
  void ClearBreak();

  // Blocks until a key is waiting, a break is raised or the deadline passes.
  void WaitUntil(std::optional<std::chrono::steady_clock::time_point> deadline);

  // Called after every push or break, from whichever thread made it, so that
  // a waiter blocked elsewhere (the window's wait on its display) wakes up.
  // It must not call into a library that only the main thread may use, nor
  // into this buffer. Once SetWaker returns, the waker it replaced is not
  // running and will not run again, so what it uses may be released.
  void SetWaker(std::function<void()> waker);

 private:
  void Wake(std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  struct Entry {
    Key key;
    Source source;
  };
  std::deque<Entry> keys_;
  bool break_ = false;
  // Held while the waker runs, apart from mutex_ so that the buffer stays
  // usable meanwhile.
  std::mutex waker_mutex_;
  std::function<void()> waker_;
};

}  // namespace zodaruv
