/*
 * Asks the Wayland compositor for its list of globals and reports whether a wl_seat is among them.
 * The client library is opened at run time, a short-lived connection is made, and one roundtrip
 * lets OnGlobal set a flag that lives in WaylandHasSeat. Everything is then released in reverse
 * order, so no connection is left behind.
 */
#include "platform/backends/sdl_window/wayland_seat.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

namespace zodaruv {
namespace {

// The few entry points needed, looked up in the client library that SDL
// itself loads, so the program does not link to it.
struct wl_display;
struct wl_proxy;
struct wl_interface;
using Connect = wl_display* (*)(const char*);
using Disconnect = void (*)(wl_display*);
using Roundtrip = int (*)(wl_display*);
using MarshalConstructor = wl_proxy* (*)(wl_proxy*, std::uint32_t, const wl_interface*, ...);
using AddListener = int (*)(wl_proxy*, void (**)(void), void*);
using Destroy = void (*)(wl_proxy*);

// The opcode of get_registry among wl_display's requests, counted from 0: sync is 0, get_registry
// 1.
constexpr std::uint32_t kDisplayGetRegistry = 1;

// Handed to the library as a bare array of function pointers, so the fields must keep the order of
// wl_registry's events.
struct RegistryListener {
  void (*global)(void* data, wl_proxy* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void (*global_remove)(void* data, wl_proxy* registry, std::uint32_t name);
};

void OnGlobal(void* data, wl_proxy*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, wl_proxy*, std::uint32_t) {}

}  // namespace

bool WaylandHasSeat() {
  void* library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (!library) return false;
  const auto connect = reinterpret_cast<Connect>(dlsym(library, "wl_display_connect"));
  const auto disconnect = reinterpret_cast<Disconnect>(dlsym(library, "wl_display_disconnect"));
  const auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(library, "wl_display_roundtrip"));
  const auto marshal = reinterpret_cast<MarshalConstructor>(dlsym(library, "wl_proxy_marshal_constructor"));
  const auto add_listener = reinterpret_cast<AddListener>(dlsym(library, "wl_proxy_add_listener"));
  const auto destroy = reinterpret_cast<Destroy>(dlsym(library, "wl_proxy_destroy"));
  const auto* registry_interface = static_cast<const wl_interface*>(dlsym(library, "wl_registry_interface"));
  bool seat = false;
  if (connect && disconnect && roundtrip && marshal && add_listener && destroy && registry_interface) {
    if (wl_display* display = connect(nullptr)) {
      // Static, because the library keeps the pointer and does not copy the table.
      static RegistryListener listener{OnGlobal, OnGlobalRemove};
      // The null stands where the new object's id goes; the library fills that in.
      wl_proxy* registry =
          marshal(reinterpret_cast<wl_proxy*>(display), kDisplayGetRegistry, registry_interface, nullptr);
      if (registry) {
        add_listener(registry, reinterpret_cast<void (**)(void)>(&listener), &seat);
        // Returns once the server has answered everything sent before, so each global has been
        // announced and seat is settled.
        roundtrip(display);
        destroy(registry);
      }
      disconnect(display);
    }
  }
  dlclose(library);
  return seat;
}

}  // namespace zodaruv
