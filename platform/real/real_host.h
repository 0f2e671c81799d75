// The real program's host: the terminal, the host clock, SDL audio and an
// SDL window.
#pragma once

#include <memory>

#include "platform/audio/sdl_speaker.h"
#include "platform/graph/sdl_window.h"
#include "platform/host.h"
#include "platform/terminal/terminal.h"

namespace zodaruv {

class RealHost : public Host {
 public:
  // All of it: the user's terminal, the speaker and the window. Throws NoTerminal.
  RealHost();
  // Made of the parts given; without a terminal the console is an unseen
  // 80x25, without a speaker notes are silent. Tests and figures use it.
  RealHost(std::unique_ptr<zodaruv::Terminal> terminal, std::unique_ptr<SdlSpeaker> speaker,
           std::unique_ptr<SdlWindow> window);
  ~RealHost() override;

  int TextRows() override { return terminal_ ? terminal_->Rows() : 25; }
  int TextColumns() override { return terminal_ ? terminal_->Columns() : 80; }
  TextView* Terminal() override { return terminal_.get(); }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override {
    if (speaker_) speaker_->Set(divisor);
  }
  bool DetectDisplay() override { return window_->DisplayAvailable(); }
  bool OpenDisplay(const Framebuffer& fb) override { return window_->Open(fb); }
  void Present() override { window_->Present(); }
  void CloseDisplay() override { window_->Close(); }
  // Silences and closes the speaker before the host goes.
  void CloseSpeaker() { speaker_.reset(); }

 private:
  std::unique_ptr<zodaruv::Terminal> terminal_;
  std::unique_ptr<SdlSpeaker> speaker_;
  std::unique_ptr<SdlWindow> window_;
};

}  // namespace zodaruv
