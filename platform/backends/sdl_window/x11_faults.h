// Xlib's faults as the program's own: a protocol error is reported once and
// the program goes on; a lost display (the server gone, the connection
// killed) or a window destroyed by another client ends it through the owner's
// handler: the display gone, or our connection cut by another client
// (XKillClient), each said as such. Xlib's default handlers, which call
// exit(), are never left in place.
#pragma once

#include <functional>
#include <string>

namespace zodaruv {

// Called on the main thread, possibly from inside Xlib's fault handlers with
// the connection dead: it must end the process and not return, and must not
// call into SDL or Xlib again (the display's lock may be held; a draw there
// never returns).
using DisplayLost = std::function<void(const std::string& why)>;

// Into the Xlib that SDL uses, before SDL's video starts, so that SDL's own
// handler chains to these and puts these back when its video ends; on the
// thread that talks to the display, which stops taking SIGPIPE. Once per
// process; a later call only changes the handler for a lost display.
void CatchX11Faults(DisplayLost on_lost);

// Errors that name this window mean someone else destroyed it; 0 while there
// is no window of ours.
void WatchX11Window(unsigned long window);

// The window is gone from under us, as seen in its events.
[[noreturn]] void X11WindowDestroyed();

}  // namespace zodaruv
