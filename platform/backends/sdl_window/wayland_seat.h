// Whether the Wayland compositor SDL would connect to has a seat: without
// one there is no keyboard to play on, and SDL 2.26's Wayland video
// crashes while starting on such a compositor (a headless one, say).
#pragma once

namespace zodaruv {

// Connects to the compositor named by the environment, as SDL would, and
// looks for a wl_seat among its globals. False when there is none or no
// compositor can be reached.
bool WaylandHasSeat();

}  // namespace zodaruv
