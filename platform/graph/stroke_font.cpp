/*
 * Turns the bytes of a stroked font file into a StrokeFont and draws text with it. ParseStrokeFont
 * gives up at the first failed check, so in a font it returns each glyph's range lies within
 * points. DrawStrokeText relies on that: it finds glyphs through Glyph, scales their points and
 * lets the TextFrame map them to the screen.
 */
#include "platform/graph/stroke_font.h"

#include <cmath>

#include "platform/graph/byte_reader.h"
#include "platform/graph/file_formats.h"
#include "platform/graph/framebuffer_draw.h"

namespace zodaruv {
namespace {

// Font units stay within this; anything else is a damaged file.
constexpr int kMaxUnit = 120;

bool Plausible(int unit) { return unit >= -kMaxUnit && unit <= kMaxUnit; }

}  // namespace

const StrokeGlyph* StrokeFont::Glyph(std::uint8_t code) const {
  // With first_code 32 and 96 glyphs, codes 32 to 127 are found and 128 gives null.
  if (code < first_code || code - first_code >= static_cast<int>(glyphs.size())) return nullptr;
  return &glyphs[code - first_code];
}

std::optional<StrokeFont> ParseStrokeFont(std::span<const std::uint8_t> bytes) {
  using namespace graph_files;
  ByteReader in(bytes);
  if (!in.Expect(kFontMagic, sizeof kFontMagic) || in.U16() != kFontVersion) return std::nullopt;
  StrokeFont font;
  font.first_code = in.U8();
  const int count = in.U8();
  font.top = in.I8();
  font.baseline = in.I8();
  font.scale = in.U16();
  const std::size_t point_count = in.U16();
  // Codes must fit a byte: first code 32 allows up to 224 characters. A zero scale would collapse
  // the text onto one point.
  if (!in.Ok() || count == 0 || font.first_code + count > 256 || font.scale == 0) return std::nullopt;
  if (!Plausible(font.top) || !Plausible(font.baseline) || font.top >= font.baseline) return std::nullopt;
  for (int i = 0; i < count; ++i) {
    StrokeGlyph glyph;
    glyph.first = in.U16();
    glyph.count = in.U16();
    glyph.left = in.I8();
    glyph.right = in.I8();
    if (std::size_t{glyph.first} + glyph.count > point_count || glyph.left > glyph.right || !Plausible(glyph.left) ||
        !Plausible(glyph.right))
      return std::nullopt;
    font.glyphs.push_back(glyph);
  }
  for (std::size_t i = 0; i < point_count; ++i) {
    // Braces guarantee left-to-right evaluation, so x is read before y.
    StrokePoint point{in.I8(), in.I8()};
    // The pen-up mark lies outside the plausible range, so it is let through before the range
    // test.
    if (point.x != kPenUp && (!Plausible(point.x) || !Plausible(point.y))) return std::nullopt;
    font.points.push_back(point);
  }
  if (!in.AtEnd()) return std::nullopt;
  return font;
}

void DrawStrokeText(Framebuffer& fb, const StrokeFont& font, const TextFrame& at, std::string_view text, int size,
                    std::uint8_t colour) {
  // A font scale of 2048 at size 3 gives 1.5 pixels per unit.
  const double scale = double(font.scale) * size / graph_files::kScaleOne;
  // The pen position is kept in font units so rounding does not add up
  // along the text.
  int pen = 0;
  for (unsigned char ch : text) {
    const StrokeGlyph* glyph = font.Glyph(ch);
    if (!glyph) continue;
    // Starting with the pen up keeps a stroke from joining two characters.
    bool down = false;
    int last_u = 0, last_v = 0;
    for (std::size_t i = glyph->first; i < std::size_t{glyph->first} + glyph->count; ++i) {
      const StrokePoint& p = font.points[i];
      if (p.x == graph_files::kPenUp) {
        down = false;
        continue;
      }
      const int u = static_cast<int>(std::lround((pen + p.x - glyph->left) * scale));
      const int v = static_cast<int>(std::lround((p.y - font.top) * scale));
      // The first point after a lift is plotted by itself, so a stroke of one point still shows as
      // a dot.
      if (down)
        DrawLine(fb, at.ScreenX(last_u, last_v), at.ScreenY(last_u, last_v), at.ScreenX(u, v), at.ScreenY(u, v),
                 colour);
      else
        PlotClipped(fb, at.ScreenX(u, v), at.ScreenY(u, v), colour);
      down = true;
      last_u = u;
      last_v = v;
    }
    // This also runs for a glyph without points, so a blank can still take up width.
    pen += glyph->right - glyph->left;
  }
}

}  // namespace zodaruv
