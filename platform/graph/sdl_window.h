// The graphics screen as an SDL2 window, and its keyboard.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

class SdlWindow {
 public:
  static std::unique_ptr<SdlWindow> Create();
  virtual ~SdlWindow() = default;

  // A real display (not an offscreen or dummy driver) can be had.
  virtual bool DisplayAvailable() = 0;
  virtual bool Open(const Framebuffer& fb) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Present() = 0;
  virtual void Close() = 0;
  // Presents, then handles window events (keys into Keyboard(), the break)
  // until the deadline passes, or, with stop_on_input, until a key waits or a
  // break is raised. Blocks on events: no spinning.
  virtual void Pump(std::optional<std::chrono::steady_clock::time_point> deadline, bool stop_on_input) = 0;
};

}  // namespace zodaruv
