// The desktop program's host: the user's terminal for the text console, the
// host clock, the speaker on SDL audio and the graphics screen in an SDL
// window.
#pragma once

#include <memory>
#include <string>

#include "platform/backends/sdl_audio/sdl_speaker.h"
#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/host.h"

namespace zodaruv {

class DesktopHost : public Host {
 public:
  // Which parts to take; without a terminal the console is an unseen 80x25,
  // without a speaker notes are silent, without a window there is no
  // display. The figures and the window's own checks leave parts out.
  struct Parts {
    bool terminal = true;
    bool speaker = true;
    bool window = true;
  };
  // Throws NoTerminal when a terminal is asked for and there is none.
  DesktopHost();
  explicit DesktopHost(Parts parts);
  ~DesktopHost() override;

  int TextRows() override { return terminal_ ? terminal_->Rows() : 25; }
  int TextColumns() override { return terminal_ ? terminal_->Columns() : 80; }
  TextView* ConsoleView() override { return terminal_.get(); }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override {
    if (speaker_) speaker_->Set(divisor);
  }
  bool DetectDisplay() override { return window_ && window_->DisplayAvailable(); }
  bool OpenDisplay(const Framebuffer& fb) override { return window_ && window_->Open(fb); }
  void Present() override {
    if (window_) window_->Present();
  }
  void CloseDisplay() override {
    if (window_) window_->Close();
  }
  std::optional<std::filesystem::path> DriveD() override;
  // The line for standard error, once the terminal is restored, when drive
  // D: was looked for and not found; empty otherwise.
  const std::string& DriveDNote() const { return drive_d_note_; }
  // Silences and closes the speaker before the host goes.
  void CloseSpeaker() { speaker_.reset(); }

 private:
  // The display went away: "^C", the terminal given back, why on standard
  // error, exit code 255, as at a break.
  [[noreturn]] void EndForLostDisplay(const std::string& why);

  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<SdlSpeaker> speaker_;
  std::unique_ptr<SdlWindow> window_;
  std::string drive_d_note_;
};

}  // namespace zodaruv
