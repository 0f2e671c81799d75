/*
 * Doubles or halves a frame count as its caller reports empties and smooth play; both reports
 * restart one quiet timer, so their times must come from the same clock.
 */
#include "platform/backends/pulse_audio/server_buffer.h"

#include <algorithm>

namespace zodaruv {

ServerBuffer::ServerBuffer(int smallest_frames, int largest_frames, int starting_frames)
    : floor_(smallest_frames),
      largest_(std::max(largest_frames, smallest_frames)),
      frames_(std::clamp(starting_frames, smallest_frames, largest_)) {}

bool ServerBuffer::RanEmpty(std::int64_t now_ns) {
  started_ = true;
  if (grown_ && now_ns - grown_ns_ < kSettleNs) {
    since_ns_ = now_ns;
    return false;
  }
  // Emptied at 2048 soon after halving from 4096, the floor becomes 4096, and later halvings stop
  // there.
  if (just_shrunk_ && now_ns - since_ns_ < kQuietNs) floor_ = std::min(2 * frames_, largest_);
  just_shrunk_ = false;
  since_ns_ = now_ns;
  const int grown = std::min(2 * frames_, largest_);
  if (grown == frames_) return false;
  frames_ = grown;
  grown_ = true;
  grown_ns_ = now_ns;
  return true;
}

bool ServerBuffer::PlayedOn(std::int64_t now_ns) {
  // Without this, a large first `now_ns` would count as a long quiet spell and halve at once.
  if (!started_) {
    started_ = true;
    since_ns_ = now_ns;
  }
  if (now_ns - since_ns_ < kQuietNs) return false;
  const int shrunk = std::max(frames_ / 2, floor_);
  since_ns_ = now_ns;
  just_shrunk_ = shrunk != frames_;
  frames_ = shrunk;
  return just_shrunk_;
}

}  // namespace zodaruv
