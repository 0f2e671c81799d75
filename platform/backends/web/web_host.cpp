#include "platform/backends/web/web_host.h"

#include <emscripten.h>

#include <cmath>

#include "platform/console.h"
#include "platform/graph/framebuffer.h"

namespace zodaruv {
namespace {

// Browser timers fire late, by milliseconds under load: a wait sleeps on
// the timer until this close to its deadline, then watches the clock.
constexpr double kTimerSlackMs = 12;
constexpr double kDayMs = 86'400'000;

EM_JS(double, page_local_offset_ms, (), {
  // Local time minus the page clock, from one reading of both.
  return performance.timeOrigin - new Date().getTimezoneOffset() * 60000;
});
EM_ASYNC_JS(void, page_sleep, (double ms), { await new Promise(resolve = > setTimeout(resolve, ms)); });
EM_ASYNC_JS(void, page_wait_for_key, (), { await new Promise(resolve = > Module.zodaruv.keyWaiter = resolve); });
EM_JS(void, page_wake, (), {
  const resolve = Module.zodaruv.keyWaiter;
  Module.zodaruv.keyWaiter = null;
  if (resolve) resolve();
});
EM_JS(void, page_set_speaker, (double at_ms, std::uint32_t divisor), { Module.zodaruv.speaker(at_ms, divisor); });
EM_JS(void, page_text_mode, (int on), { Module.zodaruv.textMode(!!on); });
EM_JS(void, page_program_ended, (int code), { Module.zodaruv.ended(code); });

double NowMs() { return emscripten_get_now(); }

}  // namespace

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

void WebHost::Sleep(std::uint32_t ms) {
  const double deadline = NowMs() + ms;
  for (double left = ms; left > 0; left = deadline - NowMs())
    if (left > kTimerSlackMs) page_sleep(left - kTimerSlackMs);
}

void WebHost::WaitForKey() {
  while (Keys().Size() == 0 && !Keys().BreakRaised()) page_wait_for_key();
}

void WebHost::SetSpeaker(std::uint32_t divisor) { page_set_speaker(NowMs(), divisor); }

bool WebHost::OpenDisplay(const Framebuffer& fb) {
  graphics_ = &fb;
  text_.SetOnScreen(false);
  page_text_mode(0);
  Present();
  return true;
}

void WebHost::Present() {
  if (graphics_) screen_.Show(graphics_->pixels, Framebuffer::kWidth, Framebuffer::kHeight);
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
