/*
 * Runs the program on a virtual clock that moves only in Advance, which Sleep and WaitForKey call.
 * Advance also hands over the scripted keys and breaks that have come due, so input arrives only
 * while the program sleeps or waits. Tones and the time of day are read off the same clock.
 */
#include "platform/backends/headless/headless_host.h"

#include <algorithm>
#include <cmath>

#include "platform/drive_d.h"

namespace zodaruv {

HeadlessHost::HeadlessHost(int rows, int columns) : rows_(rows), columns_(columns), drive_d_(FindDriveD()) {}

void HeadlessHost::SetTimeOfDay(TimeOfDay t) {
  // Less the time already run, since LocalTime adds it back: the clock reads `t` now, not at zero.
  start_ms_ = ((t.hours * 60.0 + t.minutes) * 60.0 + t.seconds) * 1000.0 + t.hundredths * 10.0 - now_ms_;
}

void HeadlessHost::TypeAt(double at_ms, Key key) { Schedule({at_ms, key}); }

void HeadlessHost::BreakAt(double at_ms) { Schedule({at_ms, std::nullopt}); }

void HeadlessHost::Schedule(Event event) {
  // After every event at the same moment or earlier: the script keeps the order it was typed in.
  const auto later = std::upper_bound(script_.begin(), script_.end(), event.at_ms,
                                      [](double at, const Event& e) { return at < e.at_ms; });
  script_.insert(later, event);
}

TimeOfDay HeadlessHost::LocalTime() {
  constexpr double kDayMs = 24 * 3600 * 1000.0;
  double ms = std::fmod(start_ms_ + now_ms_, kDayMs);
  // The small addition keeps a sum that rounding left just under a whole hundredth from reading
  // one too early.
  auto hundredths = static_cast<std::uint32_t>(std::floor(ms / 10.0 + 1e-9));
  TimeOfDay t;
  t.hundredths = static_cast<std::uint16_t>(hundredths % 100);
  t.seconds = static_cast<std::uint16_t>(hundredths / 100 % 60);
  t.minutes = static_cast<std::uint16_t>(hundredths / 6000 % 60);
  t.hours = static_cast<std::uint16_t>(hundredths / 360000 % 24);
  return t;
}

void HeadlessHost::Advance(double to_ms) {
  while (!script_.empty() && script_.front().at_ms <= to_ms) {
    Event event = script_.front();
    script_.pop_front();
    if (event.key)
      Keys().Push(*event.key);
    else
      Keys().RaiseBreak();
  }
  // An event scripted for a moment already past is still delivered, but must not turn the clock
  // back.
  now_ms_ = std::max(now_ms_, to_ms);
}

void HeadlessHost::Sleep(std::uint32_t ms) {
  sleeps.push_back(ms);
  if (on_sleep) on_sleep(ms);
  if (display_) Present();
  // At scale 0.64 a wait of 100 ms moves the clock 64 ms.
  Advance(now_ms_ + ms * wait_scale_);
}

void HeadlessHost::WaitForKey() {
  if (display_) Present();
  if (Keys().Size() > 0 || Keys().BreakRaised()) return;
  if (script_.empty()) throw ScriptExhausted();
  Advance(script_.front().at_ms);
}

void HeadlessHost::SetSpeaker(std::uint32_t divisor) { tones_.push_back({std::llround(now_ms_ * 1e6), divisor}); }

bool HeadlessHost::OpenDisplay(const Framebuffer& fb) {
  if (!display_present_) return false;
  display_ = &fb;
  return true;
}

}  // namespace zodaruv
