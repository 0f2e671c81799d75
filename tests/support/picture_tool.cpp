// picture_tool expect DIR
//   Runs the program on the headless host with the keys "x", "q", Esc and
//   writes the picture as the library drew it: DIR/note.ppm while q's note
//   plays, DIR/piano.ppm just before the window closes (640x480, binary PPM).
// picture_tool compare EXPECTED.ppm SHOT.ppm X Y SCALE
//   Compares EXPECTED with the screenshot SHOT, whose picture starts at
//   (X, Y) and shows each pixel as SCALE x SCALE; prints the number of
//   differing picture pixels and the first few, exits 1 when any differ.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/graph/graph.h"
#include "platform/palette.h"
#include "tests/support/ppm_image.h"

namespace {

using zodaruv::Framebuffer;

using zodaruv::testing::Image;
using zodaruv::testing::ReadPpm;

void WritePpm(const std::string& path, const Framebuffer& fb) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << Framebuffer::kWidth << " " << Framebuffer::kHeight << "\n255\n";
  for (std::uint8_t index : fb.pixels) {
    const zodaruv::Rgb c = zodaruv::kEgaPalette[index & 15];
    out.put(static_cast<char>(c.r)).put(static_cast<char>(c.g)).put(static_cast<char>(c.b));
  }
}

// Keeps the picture as it stands when the window closes.
struct Host : zodaruv::HeadlessHost {
  Framebuffer last;
  void CloseDisplay() override {
    last = zodaruv::GraphFramebuffer();
    HeadlessHost::CloseDisplay();
  }
};

int Expect(const std::string& dir) {
  Host host;
  host.TypeAt(100000, 'x');
  host.TypeAt(100000, 'q');
  host.TypeAt(100000, 27);
  host.on_sleep = [&](std::uint32_t) { WritePpm(dir + "/note.ppm", zodaruv::GraphFramebuffer()); };
  const zodaruv::ProgramEnd end = zodaruv::RunProgram(host);
  if (end.code != 0) {
    std::fprintf(stderr, "the headless run ended with %d\n", end.code);
    return 1;
  }
  WritePpm(dir + "/piano.ppm", host.last);
  return 0;
}

int Compare(const char* expected_path, const char* shot_path, int x0, int y0, int scale) {
  Image expected, shot;
  if (!ReadPpm(expected_path, expected) || !ReadPpm(shot_path, shot)) {
    std::fprintf(stderr, "cannot read the pictures\n");
    return 2;
  }
  int differing = 0;
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const int sx = x0 + x * scale + scale / 2, sy = y0 + y * scale + scale / 2;
      const unsigned char* want = &expected.rgb[(static_cast<std::size_t>(y) * expected.width + x) * 3];
      bool same = sx < shot.width && sy < shot.height;
      const unsigned char* got = same ? &shot.rgb[(static_cast<std::size_t>(sy) * shot.width + sx) * 3] : want;
      same = same && std::equal(want, want + 3, got);
      if (!same && ++differing <= 5)
        std::printf("(%d, %d): %02x%02x%02x, not %02x%02x%02x\n", x, y, got[0], got[1], got[2], want[0], want[1],
                    want[2]);
    }
  std::printf("%d picture pixels differ\n", differing);
  return differing ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "expect" && argc == 3) return Expect(argv[2]);
  if (mode == "compare" && argc == 7)
    return Compare(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  std::fprintf(stderr, "usage: %s expect DIR | compare EXPECTED SHOT X Y SCALE\n", argv[0]);
  return 2;
}
