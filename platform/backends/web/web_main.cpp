// zodaruv in a web page: the program runs as it does natively, its waits
// suspended into the browser's event loop.
#include <emscripten.h>

#include "app/program.h"
#include "platform/backends/web/web_host.h"

namespace {
zodaruv::WebHost* host = nullptr;
}

extern "C" {

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 AltGraph.
EMSCRIPTEN_KEEPALIVE int zodaruv_key_down(const char* code, const char* key, int modifiers) {
  if (!host) return 0;
  return host->KeyDown(
      {code, key, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, (modifiers & 8) != 0});
}

EMSCRIPTEN_KEEPALIVE double zodaruv_tick() { return host ? host->Tick() : 1000; }

}  // extern "C"

int main() {
  static zodaruv::WebHost web_host;
  host = &web_host;
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(web_host);
  web_host.Finish(end);
  return end.code;
}
