// zodaruv: a keyboard toy piano.
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/backends/desktop/desktop_host.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const zodaruv::CommandLine command_line = zodaruv::ReadCommandLine(args);
  if (!command_line.run) {
    std::fputs(command_line.out.c_str(), stdout);
    std::fputs(command_line.err.c_str(), stderr);
    return std::fflush(stdout) == 0 ? command_line.exit_code : 1;
  }
  std::unique_ptr<zodaruv::DesktopHost> host;
  try {
    host = std::make_unique<zodaruv::DesktopHost>();
  } catch (const zodaruv::NoTerminal& error) {
    std::fprintf(stderr, "zodaruv: %s\n", error.what());
    return 1;
  }
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(*host);
  const std::string note = host->DriveDNote();
  host.reset();  // the terminal is the user's again before the error lines
  if (!end.error_line.empty()) {
    std::fputs(end.error_line.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!note.empty()) std::fputs(note.c_str(), stderr);
  return end.code;
}
