// The stroked font reader on arbitrary bytes, and drawing every character
// code of whatever it accepts. The format has one spelling per font, so an
// accepted font writes back to its own bytes. Drawn strokes stay within the
// box of the points they join, wherever the text stands, so nothing lands
// outside it, not even through clipping at the screen's edges.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/framebuffer_checks.h"
#include "fuzz/fuzz_check.h"
#include "platform/graph/file_formats.h"
#include "platform/graph/stroke_font.h"
#include "platform/tools/tool_output.h"

namespace zodaruv {
namespace {

constexpr std::uint8_t kInk = 9;

struct Box {
  int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Where the text's points land on the screen, as the font's layout defines.
Box InkBox(const StrokeFont& font, const TextFrame& at, std::string_view text, int size) {
  const double scale = double(font.scale) * size / graph_files::kScaleOne;
  Box box;
  int pen = 0;
  for (unsigned char ch : text) {
    const StrokeGlyph* glyph = font.Glyph(ch);
    if (!glyph) continue;
    for (std::size_t i = glyph->first; i < std::size_t{glyph->first} + glyph->count; ++i) {
      const StrokePoint& p = font.points[i];
      if (p.x == graph_files::kPenUp) continue;
      const int u = static_cast<int>(std::lround((pen + p.x - glyph->left) * scale));
      const int v = static_cast<int>(std::lround((p.y - font.top) * scale));
      box.Add(at.ScreenX(u, v), at.ScreenY(u, v));
    }
    pen += glyph->right - glyph->left;
  }
  return box;
}

void CheckWritesBack(const StrokeFont& font, std::span<const std::uint8_t> bytes) {
  using namespace graph_files;
  tools::Bytes out;
  out.Raw(kFontMagic, sizeof kFontMagic);
  out.U16(kFontVersion);
  out.U8(font.first_code);
  out.U8(static_cast<int>(font.glyphs.size()));
  out.U8(font.top);
  out.U8(font.baseline);
  out.U16(font.scale);
  out.U16(static_cast<int>(font.points.size()));
  for (const StrokeGlyph& glyph : font.glyphs) {
    out.U16(glyph.first);
    out.U16(glyph.count);
    out.U8(glyph.left);
    out.U8(glyph.right);
  }
  for (const StrokePoint& point : font.points) {
    out.U8(point.x);
    out.U8(point.y);
  }
  FUZZ_CHECK(std::ranges::equal(out.data, bytes));
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  const auto font = ParseStrokeFont(std::span(data, size));
  if (!font) return 0;
  CheckWritesBack(*font, std::span(data, size));

  std::string every_code;
  for (int code = 0; code < 256; ++code) every_code.push_back(static_cast<char>(code));
  // The program's sizes, the largest the library allows; in the middle, at
  // the edges and mostly off the screen, both ways round.
  static constexpr int kSizes[] = {1, 4, 10};
  static constexpr TextFrame kFrames[] = {{0, 0, false},  {320, 240, false}, {-300, 470, false},
                                          {630, 5, true}, {10, 479, true},   {-40, -20, true}};
  static Framebuffer fb;
  for (int size : kSizes)
    for (const TextFrame& at : kFrames) {
      fb.pixels.fill(0);
      DrawStrokeText(fb, *font, at, every_code, size, kInk);
      const Box box = InkBox(*font, at, every_code, size);
      static const Framebuffer blank{};
      const ScreenRect ink(box.left, box.top, box.right, box.bottom);
      FUZZ_CHECK(SameOutside(fb, blank, ink));
      for (int y = ink.top; y <= ink.bottom; ++y)
        for (int x = ink.left; x <= ink.right; ++x) FUZZ_CHECK(fb.At(x, y) == 0 || fb.At(x, y) == kInk);
    }
  return 0;
}
