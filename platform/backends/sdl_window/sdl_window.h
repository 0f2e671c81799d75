// The screen as an SDL2 window, and its keyboard. It shows one picture at a
// time, the graphics screen or another mode's, and can change between them
// without closing, as one monitor showed each of the PC's video modes.
// Everything here runs on the main thread: no other thread may call SDL.
#pragma once

#include <chrono>
#include <memory>

#include "platform/backends/sdl_window/window_picture.h"
#include "platform/backends/sdl_window/x11_faults.h"
#include "platform/graph/framebuffer.h"
#include "platform/key_buffer.h"

namespace zodaruv {

class SdlWindow {
 public:
  // Keys and the break from the window go into keys; a push from any other
  // thread wakes the window's waits through a descriptor, not through SDL.
  // The display lost or the window destroyed from outside ends the process
  // through on_lost (by default: a line on standard error, exit code 255).
  explicit SdlWindow(KeyBuffer& keys, DisplayLost on_lost = nullptr);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // A real display (not an offscreen or dummy driver) can be had; it stays
  // connected for the Open that follows.
  bool DisplayAvailable();
  // Opens the window showing fb (or picture, which must outlive its
  // showing) and takes the keyboard focus.
  bool Open(const Framebuffer& fb);
  bool Open(WindowPicture& picture);
  bool IsOpen() const;
  // What an open window shows from the next Present on.
  void Show(const Framebuffer& fb);
  void Show(WindowPicture& picture);
  void Present();
  void Close();

  // Both present first, then take window events as they come, blocked on
  // the display's connection and the key buffer: no spinning. A picture
  // that changes by itself is presented on time meanwhile.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Until a key waits in the buffer or a break is raised.
  void WaitForKey();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zodaruv
