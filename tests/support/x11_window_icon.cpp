// Writes the icon a window gives the window manager (_NET_WM_ICON, the
// first image) as a binary PPM, as a panel or a task switcher would read it.
// Usage: x11_window_icon WINDOW_ID OUT.ppm; exits 1 when the window has none.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 20, False,
                                        XA_CARDINAL, &type, &format, &count, &after, &data);
  // Format 32 comes as longs, one ARGB value in each.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  if (status != Success || type != XA_CARDINAL || format != 32 || count < 2 || count < 2 + values[0] * values[1]) {
    std::fprintf(stderr, "the window has no icon\n");
    return 1;
  }
  const unsigned long width = values[0], height = values[1];
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%lu %lu\n255\n", width, height);
  for (unsigned long i = 0; i < width * height; ++i) {
    const unsigned long argb = values[2 + i];
    std::fputc(static_cast<int>((argb >> 16) & 0xFF), out);
    std::fputc(static_cast<int>((argb >> 8) & 0xFF), out);
    std::fputc(static_cast<int>(argb & 0xFF), out);
  }
  XFree(data);
  XCloseDisplay(display);
  return std::fclose(out) == 0 ? 0 : 1;
}
