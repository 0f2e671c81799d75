#include "platform/backends/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "platform/backends/web/dom_keys.h"
#include "platform/console.h"
#include "platform/graph/framebuffer.h"

namespace zodaruv {
namespace {

constexpr double kDayMs = 86'400'000;

// Kept from the formatter, which would split JavaScript's arrows. The first:
// local time minus the page clock, from one reading of both.
// clang-format off
EM_JS(double, page_local_offset_ms, (), {
  return performance.timeOrigin - new Date().getTimezoneOffset() * 60000;
});
EM_ASYNC_JS(void, page_sleep, (double ms), { await Module.zodaruv.sleep(ms); });
EM_ASYNC_JS(void, page_wait_for_key, (), { await Module.zodaruv.nextKey(); });
EM_JS(int, page_take_key, (), { return Module.zodaruv.keys.shift() ?? 0; });
EM_JS(void, page_set_speaker, (double at_ms, std::uint32_t divisor), { Module.zodaruv.speaker(at_ms, divisor); });
EM_JS(void, page_text_mode, (int on), { Module.zodaruv.textMode(!!on); });
EM_JS(void, page_waiting, (double ms), { Module.zodaruv.waiting(ms); });
EM_JS(void, page_waited, (double late_ms), { Module.zodaruv.waited(late_ms); });
EM_JS(void, page_wants_key, (), { Module.zodaruv.wantsKey(); });
EM_JS(void, page_program_ended, (int code), { Module.zodaruv.ended(code); });
// clang-format on

double ClockMs() { return emscripten_get_now(); }

WebHost* the_host = nullptr;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE double zodaruv_tick() { return the_host ? the_host->Tick() : 1000; }

WebHost::WebHost()
    : clock_(ClockMs,
             [this](double ms) {
               page_sleep(ms);
               TakeKeys();
             }),
      local_offset_ms_(page_local_offset_ms()) {
  the_host = this;
}

void WebHost::TakeKeys() {
  while (const int number = page_take_key()) {
    const DomKeyDown down = FromPageKeyNumber(number);
    if (down.kind == DomKeyDown::Kind::kBreak) Keys().RaiseBreak();
    if (down.kind == DomKeyDown::Kind::kKey) Keys().Push(down.key);
  }
}

TimeOfDay WebHost::LocalTime() {
  const double ms = std::fmod(clock_.Now() + local_offset_ms_, kDayMs);
  const auto hundredths = static_cast<std::uint32_t>(ms / 10);
  return TimeOfDay{static_cast<std::uint16_t>(hundredths / 360000), static_cast<std::uint16_t>(hundredths / 6000 % 60),
                   static_cast<std::uint16_t>(hundredths / 100 % 60), static_cast<std::uint16_t>(hundredths % 100)};
}

// The picture is brought up to date whenever the program waits, as the
// window does: that is when a drawn frame is complete.
void WebHost::Sleep(std::uint32_t ms) {
  // The wait counts from its call, the picture's time and the page's
  // included.
  clock_.Wait(ms, [this, ms](double deadline_ms) {
    Send(note_end_.WaitBegins(deadline_ms));
    Present();
    page_waiting(ms);
  });
  page_waited(clock_.LastWaitLateMs());
}

void WebHost::WaitForKey() {
  Send(note_end_.OtherStep());
  page_wants_key();
  Present();
  while (Keys().Size() == 0 && !Keys().BreakRaised()) {
    page_wait_for_key();
    TakeKeys();
  }
  clock_.MarkNow();
}

void WebHost::SetSpeaker(std::uint32_t divisor) { Send(note_end_.Set(clock_.Now(), divisor)); }

void WebHost::Send(const std::vector<SpeakerChange>& changes) {
  for (const SpeakerChange& change : changes) page_set_speaker(change.at_ms, change.divisor);
}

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
  // A break stops the program where it is, the graphics screen left as it
  // was; an error line goes where the desktop writes it once the terminal
  // is the user's again.
  if (!end.error_line.empty()) {
    if (graphics_) CloseDisplay();
    Screen().Output(end.error_line);
    Screen().Flush();
  }
  page_program_ended(end.code);
}

}  // namespace zodaruv
