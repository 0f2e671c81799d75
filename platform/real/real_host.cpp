/*
 * Serves the host interface from three owned parts. While the window is open, waiting runs its
 * event pump; otherwise it is a plain sleep or a keyboard wait. Terminal and speaker may be null,
 * but the window is used unchecked, so one must be given.
 */
#include "platform/real/real_host.h"

#include <ctime>
#include <thread>

#include "platform/keyboard.h"

namespace zodaruv {

RealHost::RealHost()
    // The terminal comes first: it sets the signal mask every later thread inherits.
    : terminal_(Terminal::Open()), speaker_(SdlSpeaker::Open()), window_(SdlWindow::Create()) {}

RealHost::RealHost(std::unique_ptr<zodaruv::Terminal> terminal, std::unique_ptr<SdlSpeaker> speaker,
                   std::unique_ptr<SdlWindow> window)
    : terminal_(std::move(terminal)), speaker_(std::move(speaker)), window_(std::move(window)) {}

RealHost::~RealHost() {
  // Members would otherwise be destroyed only after this body; resetting them here makes restoring
  // the terminal the last step.
  window_.reset();
  speaker_.reset();
  if (terminal_) terminal_->Restore();
}

TimeOfDay RealHost::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second, 60, is reported as 59. Nanoseconds are cut to hundredths: 987,654,321 gives 98.
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint16_t>(now.tv_nsec / 10'000'000)};
}

void RealHost::Sleep(std::uint32_t ms) {
  // A monotonic deadline: signals, keys and window events cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (window_->IsOpen())
    window_->Pump(deadline, false);
  else
    std::this_thread::sleep_until(deadline);
}

void RealHost::WaitForKey() {
  if (window_->IsOpen())
    window_->Pump(std::nullopt, true);
  else
    Keyboard().WaitUntil(std::nullopt);
}

}  // namespace zodaruv
