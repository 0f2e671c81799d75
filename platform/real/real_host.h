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
  // Throws NoTerminal.
  RealHost();
  ~RealHost() override;

  int TextRows() override { return terminal_->Rows(); }
  int TextColumns() override { return terminal_->Columns(); }
  TextView* Terminal() override { return terminal_.get(); }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override { speaker_->Set(divisor); }
  bool DetectDisplay() override { return window_->DisplayAvailable(); }
  bool OpenDisplay(const Framebuffer& fb) override { return window_->Open(fb); }
  void Present() override { window_->Present(); }
  void CloseDisplay() override { window_->Close(); }

 private:
  std::unique_ptr<zodaruv::Terminal> terminal_;
  std::unique_ptr<SdlSpeaker> speaker_;
  std::unique_ptr<SdlWindow> window_;
};

}  // namespace zodaruv
