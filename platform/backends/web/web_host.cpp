#include "platform/backends/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/console.h"
#include "platform/graph/framebuffer.h"

namespace zodaruv {
namespace {

// Browser timers fire late, by milliseconds under load: a wait sleeps on
// the timer until this close to its deadline, then watches the clock.
constexpr double kTimerSlackMs = 12;
constexpr double kLatenessDecay = 0.98;  // per wait
constexpr double kMostLatenessMs = 20;
constexpr double kDayMs = 86'400'000;

// Kept from the formatter, which would split JavaScript's arrows. The first:
// local time minus the page clock, from one reading of both.
// clang-format off
EM_JS(double, page_local_offset_ms, (), {
  return performance.timeOrigin - new Date().getTimezoneOffset() * 60000;
});
EM_ASYNC_JS(void, page_sleep, (double ms), { await new Promise(resolve => setTimeout(resolve, ms)); });
EM_ASYNC_JS(void, page_wait_for_key, (), { await new Promise(resolve => Module.zodaruv.keyWaiter = resolve); });
EM_JS(void, page_wake, (), {
  const resolve = Module.zodaruv.keyWaiter;
  Module.zodaruv.keyWaiter = null;
  if (resolve) resolve();
});
EM_JS(void, page_set_speaker, (double at_ms, std::uint32_t divisor), { Module.zodaruv.speaker(at_ms, divisor); });
EM_JS(void, page_text_mode, (int on), { Module.zodaruv.textMode(!!on); });
EM_JS(void, page_program_ended, (int code), { Module.zodaruv.ended(code); });
// clang-format on

// The PC ran the program's few statements between two of its moments (a
// speaker change, a wait's start or end, a clock reading) in microseconds;
// the page takes up to a fraction of a millisecond, on a clock the browser
// coarsens to 0.1 ms unless the page is cross-origin isolated. A reading
// this soon after the program's last moment is that moment: a note's start,
// its wait and its end then lie where the program put them, and the note
// lasts its wait to the sample.
constexpr double kProgramStepMs = 2;

double ClockMs() { return emscripten_get_now(); }

}  // namespace

double WebHost::NowMs() {
  const double reading = ClockMs();
  if (reading - moment_ms_ >= kProgramStepMs) moment_ms_ = reading;
  return moment_ms_;
}

WebHost::WebHost() : local_offset_ms_(page_local_offset_ms()) {
  Keys().SetWaker([] { page_wake(); });
}

bool WebHost::KeyDown(const DomKeyEvent& event) {
  const DomKeyDown down = TranslateDomKey(event);
  switch (down.kind) {
    case DomKeyDown::Kind::kKey: Keys().Push(down.key); return true;
    case DomKeyDown::Kind::kBreak: Keys().RaiseBreak(); return true;
    case DomKeyDown::Kind::kNothing: return false;
  }
  return false;
}

TimeOfDay WebHost::LocalTime() {
  const double ms = std::fmod(NowMs() + local_offset_ms_, kDayMs);
  const auto hundredths = static_cast<std::uint32_t>(ms / 10);
  return TimeOfDay{static_cast<std::uint16_t>(hundredths / 360000), static_cast<std::uint16_t>(hundredths / 6000 % 60),
                   static_cast<std::uint16_t>(hundredths / 100 % 60), static_cast<std::uint16_t>(hundredths % 100)};
}

// The picture is brought up to date whenever the program waits, as the
// window does: that is when a drawn frame is complete.
void WebHost::Sleep(std::uint32_t ms) {
  // The wait counts from its call, the picture's time included.
  const double deadline = NowMs() + ms;
  Present();
  for (double left = deadline - ClockMs(); left > 0; left = deadline - ClockMs()) {
    const double slack = kTimerSlackMs + 2 * timer_late_ms_;
    if (left <= slack) continue;
    const double asked = left - slack;
    const double asleep = ClockMs();
    page_sleep(asked);
    // A page under load sees its timers later still: the slack follows
    // the lateness seen lately, and comes down again as it passes.
    // Far later than that is a stalled page (hidden, the machine asleep),
    // not a timer's lateness, and must not make every wait spin.
    const double late = std::min(ClockMs() - asleep - asked, kMostLatenessMs);
    timer_late_ms_ = std::max(late, timer_late_ms_ * kLatenessDecay);
  }
  moment_ms_ = deadline;
}

void WebHost::WaitForKey() {
  Present();
  while (Keys().Size() == 0 && !Keys().BreakRaised()) page_wait_for_key();
  moment_ms_ = ClockMs();
}

void WebHost::SetSpeaker(std::uint32_t divisor) { page_set_speaker(NowMs(), divisor); }

bool WebHost::OpenDisplay(const Framebuffer& fb) {
  graphics_ = &fb;
  text_.SetOnScreen(false);
  page_text_mode(0);
  shown_.pixels.fill(0xFF);  // nothing shown yet
  Present();
  return true;
}

void WebHost::Present() {
  if (graphics_ && graphics_->pixels != shown_.pixels) {
    shown_ = *graphics_;
    screen_.Show(graphics_->pixels, Framebuffer::kWidth, Framebuffer::kHeight);
  }
}

void WebHost::CloseDisplay() {
  graphics_ = nullptr;
  page_text_mode(1);
  text_.SetOnScreen(true);
}

std::optional<std::filesystem::path> WebHost::DriveD() { return std::filesystem::path("/drive-d"); }

void WebHost::Finish(const ProgramEnd& end) {
  SetSpeaker(0);
  if (graphics_) CloseDisplay();
  // Where the desktop writes it once the terminal is the user's again.
  if (!end.error_line.empty()) {
    Screen().Output(end.error_line);
    Screen().Flush();
  }
  page_program_ended(end.code);
}

}  // namespace zodaruv
