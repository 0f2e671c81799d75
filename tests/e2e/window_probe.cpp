// Drives the real SDL window for the end-to-end test: opens the graphics
// screen from drive D: beside this program, draws a known picture, then
// prints every code ReadChar returns ("key N"), one per line. "b" blanks a
// box for a while ("blank"), as a note does; "t" has another thread push a
// "T" a moment later, as the terminal's input thread does; "c" closes the
// graphics screen ("closed") and ends with 0 a second later. The break
// ends it with 255.
#include <cstdio>
#include <thread>

#include "piano/piano.h"
#include "platform/backends/desktop/desktop_host.h"
#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/heap.h"
#include "platform/key_buffer.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

// The real host's window and waits, with no terminal and no sound; says
// when it first waits for a key, so the script knows the picture is up.
class WindowHost : public DesktopHost {
 public:
  WindowHost() : DesktopHost({.terminal = false, .speaker = false}) {}
  void WaitForKey() override {
    if (!said_waiting_) {
      Present();
      std::printf("waiting\n");
      std::fflush(stdout);
      said_waiting_ = true;
    }
    DesktopHost::WaitForKey();
  }

 private:
  bool said_waiting_ = false;
};

// The piano's picture, with colours 1-15 as 40x40 squares along y 400-439
// (colour c at x 40c) and a white box over the "A" label.
void DrawKnownPicture() {
  DrawPianoPicture();
  for (int c = 1; c < 16; ++c) {
    SetFillStyle(1, static_cast<std::uint16_t>(c));
    Bar(40 * c, 400, 40 * c + 39, 439);
  }
  SetFillStyle(1, 15);
  Bar(48, 278, 68, 298);  // the box "b" blanks
}

void BlankTheBox() {
  const std::uint16_t size = ImageSize(48, 278, 68, 298);
  void* box = GetMem(size);
  GetImage(48, 278, 68, 298, box);
  SetFillStyle(0, 0);
  Bar(48, 278, 68, 298);
  std::printf("blank\n");
  std::fflush(stdout);
  DelayMs(1500);
  PutImage(48, 278, box, 0);
  FreeMem(box);
  std::printf("restored\n");
  std::fflush(stdout);
}

int Run() {
  WindowHost host;
  UseHost(host);
  try {
    StartConsole();
    InitGraphLibrary();
    std::int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, DriverPath);
    if (GraphResult() != grOk) {
      std::printf("no graphics\n");
      return 2;
    }
    DrawKnownPicture();
    for (;;) {
      const std::uint8_t code = ReadChar();
      std::printf("key %d\n", code);
      std::fflush(stdout);
      if (code == 'b') BlankTheBox();
      if (code == 'c') {
        CloseGraph();
        std::printf("closed\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        return 0;
      }
      if (code == 't') {
        std::thread([&host] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          host.Keys().Push(CharKey('T'));
        }).detach();
      }
    }
  } catch (const ProgramEnd& end) {
    std::printf("end %d\n", end.code);
    return end.code;
  }
}

}  // namespace
}  // namespace zodaruv

int main() { return zodaruv::Run(); }
