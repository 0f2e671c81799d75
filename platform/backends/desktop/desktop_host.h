// The desktop program's host: the user's terminal (or the window's text
// mode) for the text console, the host clock, the speaker on the desktop's sound and
// the graphics screen in an SDL window.
#pragma once

#include <memory>
#include <string>

#include "platform/backends/desktop/program_moments.h"
#include "platform/backends/recording/tone_recorder.h"
#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/backends/speaker/speaker.h"
#include "platform/backends/terminal/signal_thread.h"
#include "platform/backends/terminal/terminal.h"
#include "platform/backends/window_text/window_text_view.h"
#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {

// There is no display to open the window on.
struct NoDisplay : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class DesktopHost : public Host {
 public:
  // Which parts to take; without a terminal the console is an unseen 80x25,
  // without a speaker notes are silent, without a window there is no
  // display. The figures and the window's own checks leave parts out. With
  // window_console (and no terminal) the window opens at once and holds
  // the console in its text mode, switching to the graphics screen and
  // back as one monitor did.
  struct Parts {
    bool terminal = true;
    bool speaker = true;
    bool window = true;
    bool window_console = false;
  };
  // Throws NoTerminal when a terminal is asked for and there is none,
  // NoDisplay when the window console is and the window cannot open.
  DesktopHost();
  explicit DesktopHost(Parts parts);
  ~DesktopHost() override;

  int TextRows() override { return terminal_ ? terminal_->Rows() : 25; }
  int TextColumns() override { return terminal_ ? terminal_->Columns() : 80; }
  TextView* ConsoleView() override {
    if (text_view_) return text_view_.get();
    return terminal_.get();
  }
  TimeOfDay LocalTime() override;
  void Sleep(std::uint32_t ms) override;
  void WaitForKey() override;
  void SetSpeaker(std::uint32_t divisor) override;
  bool DetectDisplay() override { return window_ && window_->DisplayAvailable(); }
  bool OpenDisplay(const Framebuffer& fb) override;
  void Present() override {
    if (window_) window_->Present();
  }
  void CloseDisplay() override;
  std::optional<std::filesystem::path> DriveD() override;
  // The line for standard error, once the terminal is restored, when drive
  // D: was looked for and not found; empty otherwise.
  const std::string& DriveDNote() const { return drive_d_note_; }
  // The end as the user meets it before the host goes. With the window
  // console that is the terminal's job done in the window: the error line
  // on its text screen, and the screen kept until the user is done with it.
  void Finish(const ProgramEnd& end);
  // --record: from now on what the speaker plays goes into `file` too, up
  // to the end, whichever way the program ends.
  void StartRecording(std::unique_ptr<WavFile> file);
  // Ends the recording; the line for standard error when it could not be
  // kept to the end, or empty.
  std::string FinishRecording();

 protected:
  // Silences and closes the speaker before the host goes.
  void CloseSpeaker() { speaker_.reset(); }

 private:
  // The window's last text screen stays until a key is pressed or the
  // window is closed, as the screen kept the program's last words.
  void KeepConsoleUntilKey();
  // The display went away: "^C", the terminal given back, why on standard
  // error, exit code 255, as at a break.
  [[noreturn]] void EndForLostDisplay(const std::string& why);

  std::unique_ptr<Terminal> terminal_;
  // With no terminal, its signals (the window console's case).
  std::unique_ptr<SignalThread> signals_;
  std::unique_ptr<Speaker> speaker_;
  // To the recorder and the speaker.
  void Send(std::uint32_t divisor, std::int64_t at);
  // The program went on after a note's wait without a change: its tone,
  // silenced ahead at the deadline, sounds again.
  void GoOnSounding();

  ProgramMoments moments_;
  // The wall clock and the steady clock, read together at the start.
  const std::int64_t wall_at_start_ns_;
  const std::int64_t steady_at_start_ns_;
  std::uint32_t sounding_ = 0;  // as the program last set it
  bool end_sent_ = false;       // silenced ahead at the deadline of the wait just ended
  std::unique_ptr<SdlWindow> window_;
  std::string drive_d_note_;
  std::unique_ptr<WindowTextView> text_view_;
  std::unique_ptr<ToneRecorder> recorder_;
};

}  // namespace zodaruv
