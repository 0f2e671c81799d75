// The built-in 8x8 bitmap font.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/graph/framebuffer.h"
#include "platform/graph/text_frame.h"

namespace zodaruv {

// Rows top first, bit 7 leftmost; generated at build time from a console font.
extern const std::array<std::array<std::uint8_t, 8>, 256> kBitmapFontGlyphs;

// Each character takes 8 * size by 8 * size pixels.
void DrawBitmapText(Framebuffer& fb, const TextFrame& at, std::string_view text, int size, std::uint8_t colour);

}  // namespace zodaruv
