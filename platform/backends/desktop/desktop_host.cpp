#include "platform/backends/desktop/desktop_host.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/backends/desktop/desktop_speaker.h"
#include "platform/backends/terminal/stopped_time.h"
#include "platform/console.h"
#include "platform/drive_d.h"
#include "platform/tone/stream_clock.h"

namespace zodaruv {
namespace {

std::int64_t WallClockNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

DesktopHost::DesktopHost() : DesktopHost(Parts{}) {}

DesktopHost::DesktopHost(Parts parts) : wall_at_start_ns_(WallClockNs()), steady_at_start_ns_(HostClockNs()) {
  // The terminal comes first: it sets the signal mask every later thread inherits.
  if (parts.terminal) terminal_ = Terminal::Open(Keys());
  if (parts.window_console && !terminal_) signals_ = std::make_unique<SignalThread>(Keys());
  if (parts.speaker) speaker_ = OpenDesktopSpeaker();
  if (parts.window || parts.window_console)
    window_ = std::make_unique<SdlWindow>(Keys(), [this](const std::string& why) { EndForLostDisplay(why); });
  if (parts.window_console && !terminal_) {
    text_view_ = std::make_unique<WindowTextView>(*window_);
    if (!window_->Open(*text_view_)) {
      window_.reset();
      speaker_.reset();
      throw NoDisplay("no display for the window");
    }
  }
}

void DesktopHost::EndForLostDisplay(const std::string& why) {
  // Found out deep inside the display's library, which can be neither
  // returned into nor unwound through: the break's end, taken at once. The
  // window no longer draws, so the mark stays in its text mode's cells.
  if (recorder_) recorder_->Finish();
  ShowBreak();
  if (terminal_) terminal_->Restore();
  std::fprintf(stderr, "zodaruv: %s\n", why.c_str());
  std::_Exit(255);
}

DesktopHost::~DesktopHost() {
  FinishRecording();
  window_.reset();
  text_view_.reset();
  speaker_.reset();
  if (terminal_) terminal_->Restore();
}

TimeOfDay DesktopHost::LocalTime() {
  // The wall clock is read once and carried on by the monotonic one: a clock
  // set while the program runs (NTP stepping it just after login, a virtual
  // machine's put right after a pause) would otherwise move a calibration's
  // interval by the whole step. The time the process was stopped is left
  // out, as the PC's clock would have, so that a suspended calibration still
  // measures its waits.
  const std::int64_t stopped = StoppedNs();
  const std::int64_t ns =
      wall_at_start_ns_ + (moments_.Reading(HostClockNs(), stopped) - steady_at_start_ns_) - stopped;
  const time_t seconds = static_cast<time_t>(ns / 1'000'000'000);
  const std::int64_t within = ns % 1'000'000'000;
  tm local{};
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<std::uint16_t>(within / 10'000'000)};
}

void DesktopHost::Sleep(std::uint32_t ms) {
  // A monotonic deadline: signals, keys and window events cannot stretch it.
  // Time stopped does not count: a wait stopped half-way lasts that much
  // longer, as the PC's timer would have.
  const TimedWait timed;
  GoOnSounding();
  std::int64_t stopped = StoppedNs();
  const std::int64_t end = moments_.WaitFrom(HostClockNs(), stopped) + std::int64_t{ms} * 1'000'000 - stopped;
  // A wait while a tone sounds is a note's: the change that follows it
  // silences the speaker at once, and goes now, at the deadline, so that a
  // thread that wakes late cannot make it late for the sound. Should the
  // program go on otherwise, the tone comes back.
  std::int64_t stopped_sent = stopped;
  if (sounding_ != 0) {
    Send(0, end + stopped);
    end_sent_ = true;
  }
  const auto deadline = [&] {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(end + stopped)));
  };
  while (std::chrono::steady_clock::now() < deadline()) {
    if (window_ && window_->IsOpen())
      window_->WaitUntil(deadline());
    else
      std::this_thread::sleep_until(deadline());
    AwaitStopCounted();
    stopped = StoppedNs();
    if (end_sent_ && stopped != stopped_sent) {
      // Stopped, the wait runs past the end sent: the tone is back for the
      // rest of it.
      Send(sounding_, HostClockNs());
      Send(0, end + stopped);
      stopped_sent = stopped;
    }
  }
  moments_.WaitEnded(end + stopped, stopped);
}

void DesktopHost::Send(std::uint32_t divisor, std::int64_t at) {
  if (recorder_) recorder_->Set(divisor, at);
  if (speaker_) speaker_->Set(divisor, at);
}

void DesktopHost::GoOnSounding() {
  if (!end_sent_) return;
  end_sent_ = false;
  Send(sounding_, moments_.Change(HostClockNs(), StoppedNs()));
}

void DesktopHost::SetSpeaker(std::uint32_t divisor) {
  static_assert(ProgramMoments::kHeldUpNs <= ToneRecorder::kLatestStampNs,
                "the recording would write before a change came");
  const std::int64_t at = moments_.Change(HostClockNs(), StoppedNs());
  const bool silenced = end_sent_;
  end_sent_ = false;
  sounding_ = divisor;
  if (silenced && divisor == 0) return;
  Send(divisor, at);
}

void DesktopHost::WaitForKey() {
  GoOnSounding();
  moments_.Forget();
  if (window_ && window_->IsOpen())
    window_->WaitForKey();
  else
    Keys().WaitUntil(std::nullopt);
}

bool DesktopHost::OpenDisplay(const Framebuffer& fb) {
  if (!window_) return false;
  if (!text_view_) return window_->Open(fb);
  // The monitor changes mode; the window stays.
  if (!window_->IsOpen()) return false;
  window_->Show(fb);
  window_->Present();
  return true;
}

void DesktopHost::CloseDisplay() {
  if (!window_) return;
  if (!text_view_) return window_->Close();
  // Back to the text mode, shown as the console next presents it.
  window_->Show(*text_view_);
}

void DesktopHost::Finish(const ProgramEnd& end) {
  if (!text_view_) return;
  // The error line goes where the terminal would have shown it: the text
  // screen. A break asked to stop at once; every other end stays on the
  // screen until the user is done with it.
  const bool by_break = end.code == 255 && end.error_line.empty();
  if (!end.error_line.empty()) {
    CloseDisplay();
    Screen().SetShown(true);
    Screen().Output(end.error_line);
    Screen().Flush();
  }
  CloseSpeaker();
  if (!by_break) KeepConsoleUntilKey();
}

void DesktopHost::KeepConsoleUntilKey() {
  if (!window_->IsOpen()) return;
  // Keys typed before the end belong to the program, not to this pause; a
  // close asked for meanwhile still ends it.
  Keys().Clear();
  window_->Show(*text_view_);
  while (window_->IsOpen() && Keys().Size() == 0 && !Keys().BreakRaised()) window_->WaitForKey();
}

void DesktopHost::StartRecording(std::unique_ptr<WavFile> file) {
  // After the terminal: the recorder's thread inherits the signals it blocked.
  recorder_ = std::make_unique<ToneRecorder>(std::move(file), HostClockNs());
  auto finish = [recorder = recorder_.get()] { recorder->Finish(); };
  if (terminal_) terminal_->BeforeFatalSignal(finish);
  if (signals_) signals_->BeforeFatalSignal(finish);
}

std::string DesktopHost::FinishRecording() {
  if (!recorder_) return {};
  // No hook may run on a recorder that is gone.
  if (terminal_) terminal_->BeforeFatalSignal(nullptr);
  if (signals_) signals_->BeforeFatalSignal(nullptr);
  recorder_->Finish();
  const std::string error = recorder_->Error();
  recorder_.reset();
  return error.empty() ? std::string() : "zodaruv: the recording stopped early: " + error + "\n";
}

std::optional<std::filesystem::path> DesktopHost::DriveD() {
  const DriveDSearch search = SearchDriveD();
  // Written over the screen it would be lost or break it; the entry writes
  // it after the terminal is restored.
  drive_d_note_ = search.found ? std::string() : DriveDMissingNote(search);
  return search.found;
}

}  // namespace zodaruv
