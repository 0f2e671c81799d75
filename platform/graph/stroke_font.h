// Stroked fonts: glyphs as pen strokes, scaled by the text size.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/graph/framebuffer.h"
#include "platform/graph/text_frame.h"

namespace zodaruv {

struct StrokePoint {
  std::int8_t x = 0;
  std::int8_t y = 0;
};

struct StrokeGlyph {
  std::uint16_t first = 0;
  std::uint16_t count = 0;
  std::int8_t left = 0;
  std::int8_t right = 0;
};

struct StrokeFont {
  std::uint8_t first_code = 0;
  std::int8_t top = 0;
  std::int8_t baseline = 0;
  std::uint16_t scale = 0;  // pixels per unit at size 1, in 1/4096ths
  std::vector<StrokeGlyph> glyphs;
  std::vector<StrokePoint> points;

  // None for a code the font has no glyph for.
  const StrokeGlyph* Glyph(std::uint8_t code) const;
};

// None when the bytes are not a stroked font file of ours.
std::optional<StrokeFont> ParseStrokeFont(std::span<const std::uint8_t> bytes);

// The text's top (the font's highest point) at the frame's origin; characters the
// font lacks are skipped without advancing.
void DrawStrokeText(Framebuffer& fb, const StrokeFont& font, const TextFrame& at, std::string_view text, int size,
                    std::uint8_t colour);

}  // namespace zodaruv
