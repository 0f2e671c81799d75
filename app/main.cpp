// zodaruv: a keyboard toy piano.
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/backends/desktop/desktop_host.h"
#include "platform/backends/desktop/process_environment.h"

namespace {

// Started from a menu or a file manager there is no terminal: the window
// then holds the whole PC screen, text mode included.
std::unique_ptr<zodaruv::DesktopHost> OpenHost() {
  try {
    return std::make_unique<zodaruv::DesktopHost>();
  } catch (const zodaruv::NoTerminal& error) {
    try {
      return std::make_unique<zodaruv::DesktopHost>(
          zodaruv::DesktopHost::Parts{.terminal = false, .window_console = true});
    } catch (const zodaruv::NoDisplay& no_display) {
      std::fprintf(stderr, "zodaruv: neither a terminal nor a display to run on: %s; %s\n", error.what(),
                   no_display.what());
      return nullptr;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  zodaruv::SetProcessEnvironment();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const zodaruv::CommandLine command_line = zodaruv::ReadCommandLine(args);
  if (!command_line.run) {
    std::fputs(command_line.out.c_str(), stdout);
    std::fputs(command_line.err.c_str(), stderr);
    return std::fflush(stdout) == 0 ? command_line.exit_code : 1;
  }
  // A file that cannot be written is refused before anything starts.
  std::unique_ptr<zodaruv::WavFile> recording;
  if (!command_line.record.empty()) {
    std::string why;
    recording = zodaruv::WavFile::Create(command_line.record, zodaruv::ToneRecorder::kSampleRate, why);
    if (!recording) {
      std::fputs(zodaruv::CannotRecordLine(command_line.record, why).c_str(), stderr);
      return 2;
    }
  }
  std::unique_ptr<zodaruv::DesktopHost> host = OpenHost();
  if (!host) return 1;
  if (recording) host->StartRecording(std::move(recording));
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(*host);
  host->Finish(end);
  const std::string note = host->DriveDNote() + host->FinishRecording();
  host.reset();  // the terminal is the user's again before the error lines
  if (!end.error_line.empty()) {
    std::fputs(end.error_line.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!note.empty()) std::fputs(note.c_str(), stderr);
  return end.code;
}
