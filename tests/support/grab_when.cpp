// grab_when X Y RRGGBB OUT.ppm [SECONDS]
//   Watches screen pixel (X, Y) until it shows colour RRGGBB, then at once
//   writes the whole screen to OUT.ppm (binary PPM): a screenshot taken
//   during a 200 ms note however slow a screenshot command would be to start.
//   Exits 1 if the colour does not show within SECONDS (default 2).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

unsigned long Rgb(XImage* image, int x, int y) { return XGetPixel(image, x, y) & 0xFFFFFF; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: %s X Y RRGGBB OUT.ppm [SECONDS]\n", argv[0]);
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const unsigned long want = std::strtoul(argv[3], nullptr, 16);
  const double seconds = argc == 6 ? std::atof(argv[5]) : 2.0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    XImage* probe = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    const bool seen = probe && Rgb(probe, 0, 0) == want;
    if (probe) XDestroyImage(probe);
    if (seen) break;
    if (std::chrono::steady_clock::now() > give_up) {
      std::fprintf(stderr, "pixel (%d, %d) never showed %06lx\n", x, y, want);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  XImage* screen = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!screen) return 2;
  std::ofstream out(argv[4], std::ios::binary);
  out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
  for (int row = 0; row < attributes.height; ++row)
    for (int col = 0; col < attributes.width; ++col) {
      const unsigned long c = Rgb(screen, col, row);
      out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
    }
  XDestroyImage(screen);
  XCloseDisplay(display);
  return out ? 0 : 2;
}
