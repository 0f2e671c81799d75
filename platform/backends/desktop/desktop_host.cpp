#include "platform/backends/desktop/desktop_host.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/console.h"
#include "platform/drive_d.h"

namespace zodaruv {

DesktopHost::DesktopHost() : DesktopHost(Parts{}) {}

DesktopHost::DesktopHost(Parts parts) {
  // The terminal comes first: it sets the signal mask every later thread inherits.
  if (parts.terminal) terminal_ = Terminal::Open(Keys());
  if (parts.speaker) speaker_ = std::make_unique<SdlSpeaker>();
  if (parts.window)
    window_ = std::make_unique<SdlWindow>(Keys(), [this](const std::string& why) { EndForLostDisplay(why); });
}

void DesktopHost::EndForLostDisplay(const std::string& why) {
  // Found out deep inside the display's library, which can be neither
  // returned into nor unwound through: the break's end, taken at once.
  ShowBreak();
  if (terminal_) terminal_->Restore();
  std::fprintf(stderr, "zodaruv: %s\n", why.c_str());
  std::_Exit(255);
}

DesktopHost::~DesktopHost() {
  window_.reset();
  speaker_.reset();
  if (terminal_) terminal_->Restore();
}

TimeOfDay DesktopHost::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint16_t>(now.tv_nsec / 10'000'000)};
}

void DesktopHost::Sleep(std::uint32_t ms) {
  // A monotonic deadline: signals, keys and window events cannot stretch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  if (window_ && window_->IsOpen())
    window_->WaitUntil(deadline);
  else
    std::this_thread::sleep_until(deadline);
}

void DesktopHost::WaitForKey() {
  if (window_ && window_->IsOpen())
    window_->WaitForKey();
  else
    Keys().WaitUntil(std::nullopt);
}

std::optional<std::filesystem::path> DesktopHost::DriveD() {
  const DriveDSearch search = SearchDriveD();
  // Written over the screen it would be lost or break it; the entry writes
  // it after the terminal is restored.
  drive_d_note_ = search.found ? std::string() : DriveDMissingNote(search);
  return search.found;
}

}  // namespace zodaruv
