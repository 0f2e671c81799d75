// zodaruv: a keyboard toy piano.
#include <cstdio>
#include <memory>

#include "app/program.h"
#include "platform/backends/desktop/desktop_host.h"

int main() {
  std::unique_ptr<zodaruv::DesktopHost> host;
  try {
    host = std::make_unique<zodaruv::DesktopHost>();
  } catch (const zodaruv::NoTerminal& error) {
    std::fprintf(stderr, "zodaruv: %s\n", error.what());
    return 1;
  }
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(*host);
  host.reset();  // the terminal is the user's again before the error line
  if (!end.error_line.empty()) {
    std::fputs(end.error_line.c_str(), stdout);
    std::fflush(stdout);
  }
  return end.code;
}
