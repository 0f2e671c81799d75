// What the SDL window shows: a picture of colour indices that fills the
// monitor's 4:3 frame, as each of the PC's video modes filled the same
// screen whatever its number of dots.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

class WindowPicture {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~WindowPicture() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // The dots as they stand at now, Width() x Height(), row by row.
  virtual const std::uint8_t* DotsAt(TimePoint now) = 0;
  // When the dots next change by themselves (a blink); none: never.
  virtual std::optional<TimePoint> NextChange(TimePoint) const { return std::nullopt; }
};

// The graphics screen: the framebuffer as it is, never changing by itself.
class FramebufferPicture : public WindowPicture {
 public:
  explicit FramebufferPicture(const Framebuffer& fb) : fb_(fb) {}
  int Width() const override { return Framebuffer::kWidth; }
  int Height() const override { return Framebuffer::kHeight; }
  const std::uint8_t* DotsAt(TimePoint) override { return fb_.pixels.data(); }

 private:
  const Framebuffer& fb_;
};

}  // namespace zodaruv
