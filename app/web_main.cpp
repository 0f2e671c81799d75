// zodaruv in a web page: the program runs as it does natively, its waits
// suspended into the browser's event loop.
#include "app/program.h"
#include "platform/backends/web/web_host.h"

int main() {
  // The page keeps calling on the host after main has returned.
  static zodaruv::WebHost host;
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(host);
  host.Finish(end);
  return end.code;
}
