// The program in a web page: the canvas is the PC's screen, in text mode
// for the console and in graphics mode while the graphics library has it;
// the page's keys come through the PC's key tables; the speaker is the tone
// synthesis in the page's AudioWorklet. One clock, the page's, serves the
// time of day, the waits and the speaker's stamps.
#pragma once

#include "platform/backends/web/note_end.h"
#include "platform/backends/web/page_clock.h"
#include "platform/backends/web/page_screen.h"
#include "platform/backends/web/page_text_view.h"
#include "platform/graph/framebuffer.h"
#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {

class WebHost : public Host {
 public:
  WebHost();

  // Text mode's blink; returns ms until it next needs a call.
  double Tick() { return text_.Tick(); }
  // The console as the program left it, then the page is told.
  void Finish(const ProgramEnd& end);

  int TextRows() override { return TextModePicture::kRows; }
  int TextColumns() override { return TextModePicture::kColumns; }
  TextView* ConsoleView() override { return &text_; }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override;
  bool DetectDisplay() override { return true; }
  bool OpenDisplay(const Framebuffer& fb) override;
  void Present() override;
  void CloseDisplay() override;
  std::optional<std::filesystem::path> DriveD() override;

 private:
  // The keys the page translated and held while the program was suspended.
  void TakeKeys();
  void Send(const std::vector<SpeakerChange>& changes);

  PageScreen screen_;
  PageTextView text_{screen_};
  const Framebuffer* graphics_ = nullptr;
  Framebuffer shown_;  // what the canvas has, so an unchanged frame costs nothing
  PageClock clock_;
  NoteEnd note_end_;
  double local_offset_ms_;  // page clock to local time of day
};

}  // namespace zodaruv
