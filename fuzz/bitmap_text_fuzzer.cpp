// The built-in bitmap font drawn anywhere at any size the library allows,
// both ways round: every code, then the input's own text. Ink stays inside
// the text's cells, and where the cells are all on the screen each set bit
// of a glyph fills exactly one size-by-size block.
//
// Input: x and y (little-endian int16, the PC's coordinate range), the size
// byte, the direction byte, then the text.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/framebuffer_checks.h"
#include "fuzz/fuzz_check.h"
#include "platform/graph/bitmap_font.h"

namespace zodaruv {
namespace {

constexpr std::uint8_t kInk = 14;

void DrawAndCheck(const TextFrame& at, std::string_view text, int size) {
  static Framebuffer fb;
  fb.pixels.fill(0);
  DrawBitmapText(fb, at, text, size, kInk);

  // The text's cells: u along the text, v across it.
  const long length = 8L * size * static_cast<long>(text.size()), height = 8L * size;
  const long left = at.x, right = at.vertical ? at.x + height - 1 : at.x + length - 1;
  const long top = at.vertical ? at.y - length + 1 : at.y, bottom = at.vertical ? at.y : at.y + height - 1;
  static const Framebuffer blank{};
  const ScreenRect cells(left, top, right, bottom);
  FUZZ_CHECK(SameOutside(fb, blank, cells));
  long inked = 0;
  for (int y = cells.top; y <= cells.bottom; ++y)
    for (int x = cells.left; x <= cells.right; ++x) {
      if (fb.At(x, y) == 0) continue;
      FUZZ_CHECK(fb.At(x, y) == kInk);
      ++inked;
    }
  if (left >= 0 && top >= 0 && right < Framebuffer::kWidth && bottom < Framebuffer::kHeight) {
    long bits = 0;
    for (unsigned char ch : text)
      for (std::uint8_t row : kBitmapFontGlyphs[ch]) bits += std::popcount(row);
    FUZZ_CHECK(inked == bits * size * size);
  }
}

}  // namespace
}  // namespace zodaruv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zodaruv;
  constexpr std::size_t kHeader = 6;
  constexpr std::size_t kMaxText = 256;
  if (size < kHeader) return 0;
  const int x = static_cast<std::int16_t>(data[0] | data[1] << 8);
  const int y = static_cast<std::int16_t>(data[2] | data[3] << 8);
  const int text_size = 1 + data[4] % 10;
  const TextFrame at{x, y, (data[5] & 1) != 0};

  std::string every_code;
  for (int code = 0; code < 256; ++code) every_code.push_back(static_cast<char>(code));
  DrawAndCheck(at, every_code, text_size);
  const std::string_view text(reinterpret_cast<const char*>(data + kHeader), std::min(size - kHeader, kMaxText));
  DrawAndCheck(at, text, text_size);
  return 0;
}
