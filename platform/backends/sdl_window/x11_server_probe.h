// Whether an X server still answers at a display name, asked on a
// connection of our own: our connection's end alone cannot tell a server
// that went away from a client that cut us off (XKillClient).
#pragma once

#include <chrono>
#include <string_view>

namespace zodaruv {

enum class X11ServerState {
  kAnswers,  // a new connection got the server's reply
  kGone,     // refused, or closed unanswered
  kUnknown,  // not a local display, or no answer in time
};

// Talks to no library: safe from inside Xlib's fault handlers.
X11ServerState ProbeX11Server(std::string_view display_name, std::chrono::milliseconds patience);

}  // namespace zodaruv
