// How much of the speaker's stream waits at the server: enough for the
// server's and our threads to wake late without it running empty. Changes
// are written over what waits, so its depth costs no latency, only a
// little memory at the server. Each time the server finds the stream empty
// it doubles, once per stall: the empties that follow at once come before
// the larger size can take effect. After a quiet spell it halves again, so
// one hiccup (a page fault, a burst of load) does not keep it large; a size
// that runs empty again soon after being given back is not tried again: a
// machine that cannot hold it settles above it.
#pragma once

#include <cstdint>

namespace zodaruv {

class ServerBuffer {
 public:
  // Quiet this long at a size before it halves.
  static constexpr std::int64_t kQuietNs = 10'000'000'000;
  // Empties this soon after the buffer grew are the same stall.
  static constexpr std::int64_t kSettleNs = 250'000'000;

  ServerBuffer(int smallest_frames, int largest_frames, int starting_frames);

  int Frames() const { return frames_; }
  // The server found the stream empty at `now_ns`. True if it grew.
  bool RanEmpty(std::int64_t now_ns);
  // The stream played on at `now_ns`. True if it shrank.
  bool PlayedOn(std::int64_t now_ns);

 private:
  int floor_;  // smallest size not known to run empty
  int largest_;
  int frames_;
  std::int64_t since_ns_ = 0;  // last change or last time it ran empty
  std::int64_t grown_ns_ = 0;
  bool grown_ = false;
  bool started_ = false;
  bool just_shrunk_ = false;
};

}  // namespace zodaruv
