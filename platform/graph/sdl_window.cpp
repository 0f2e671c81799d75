// Placeholder until the window lands.
#include "platform/graph/sdl_window.h"
namespace zodaruv {
namespace {
struct NoWindow : SdlWindow {
  bool DisplayAvailable() override { return false; }
  bool Open(const Framebuffer&) override { return false; }
  bool IsOpen() const override { return false; }
  void Present() override {}
  void Close() override {}
  void Pump(std::optional<std::chrono::steady_clock::time_point>, bool) override {}
};
}  // namespace
std::unique_ptr<SdlWindow> SdlWindow::Create() { return std::make_unique<NoWindow>(); }
}  // namespace zodaruv
