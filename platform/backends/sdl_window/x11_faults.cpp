#include "platform/backends/sdl_window/x11_faults.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/sdl_window/x11_server_probe.h"

namespace zodaruv {
namespace {

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using GetErrorText = int (*)(Display*, int, char*, int);
using DisplayString = char* (*)(Display*);

GetErrorText get_error_text = nullptr;
DisplayString display_string = nullptr;
DisplayLost on_lost;
unsigned long watched_window = 0;
bool error_reported = false;
bool ending = false;

[[noreturn]] void Lose(const std::string& why) {
  // A fault while ending (SDL tearing down a dead connection) is no news.
  ending = true;
  if (on_lost) on_lost(why);
  std::fprintf(stderr, "zodaruv: %s\n", why.c_str());
  _exit(255);
}

int OnProtocolError(Display* display, XErrorEvent* error) {
  if (ending) return 0;
  if (watched_window != 0 && error->resourceid == watched_window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable))
    X11WindowDestroyed();
  // Once: a fault that repeats must not flood the terminal.
  if (error_reported) return 0;
  error_reported = true;
  char text[160] = "unknown error";
  if (get_error_text) get_error_text(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "zodaruv: X error ignored: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
               error->minor_code, error->resourceid);
  return 0;
}

// Xlib calls its exit handler, exit() by default, once this returns; so it
// never does.
int OnConnectionLost(Display* display) {
  // Lost again while ending: the first loss is being told already.
  if (ending) _exit(255);
  const char* name = display_string ? display_string(display) : nullptr;
  const std::string display_name = name ? name : "";
  // The server still there means another client cut our connection, as a
  // window manager's or xkill's XKillClient does.
  if (!display_name.empty() &&
      ProbeX11Server(display_name, std::chrono::milliseconds(2000)) == X11ServerState::kAnswers)
    Lose("the window was killed by another program");
  Lose("the X display " + display_name + " went away");
}

}  // namespace

void CatchX11Faults(DisplayLost lost) {
  on_lost = std::move(lost);
  // A write to a server that has gone raises SIGPIPE in the writing thread,
  // which would end us before Xlib could report the connection lost. Held
  // back in this thread (the only one that talks to the display), the write
  // fails with EPIPE instead; a SIGPIPE sent to the process still goes to
  // the threads started before, and ends it.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  static bool installed = false;
  if (installed) return;
  // SDL loads the same library by this name. The handle is never closed, so
  // the library and the handlers set in it outlive SDL's own unloading.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!xlib) xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!xlib) return;  // then SDL has no X11 either
  auto set_error = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
  auto set_io_error = reinterpret_cast<SetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
  get_error_text = reinterpret_cast<GetErrorText>(dlsym(xlib, "XGetErrorText"));
  display_string = reinterpret_cast<DisplayString>(dlsym(xlib, "XDisplayString"));
  if (!set_error || !set_io_error) return;
  set_error(OnProtocolError);
  set_io_error(OnConnectionLost);
  installed = true;
}

void WatchX11Window(unsigned long window) { watched_window = window; }

void X11WindowDestroyed() { Lose("the window was destroyed by another program"); }

}  // namespace zodaruv
