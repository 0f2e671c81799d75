/*
 * Draws each set glyph bit as a block of size by size pixels, placed in text coordinates u and v
 * that the TextFrame maps to the screen.
 */
#include "platform/graph/bitmap_font.h"

#include "platform/graph/framebuffer_draw.h"

namespace zodaruv {

void DrawBitmapText(Framebuffer& fb, const TextFrame& at, std::string_view text, int size, std::uint8_t colour) {
  int cell_u = 0;
  for (unsigned char ch : text) {
    const auto& glyph = kBitmapFontGlyphs[ch];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        if (!(glyph[static_cast<std::size_t>(row)] >> (7 - col) & 1)) continue;
        for (int dv = 0; dv < size; ++dv)
          for (int du = 0; du < size; ++du) {
            // At size 2, column 3 of the second character covers u 22 and 23.
            const int u = cell_u + col * size + du, v = row * size + dv;
            PlotClipped(fb, at.ScreenX(u, v), at.ScreenY(u, v), colour);
          }
      }
    cell_u += 8 * size;
  }
}

}  // namespace zodaruv
