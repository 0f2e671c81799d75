// Drawing primitives on the framebuffer, every one clipped to the screen.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

// Eight rows of eight pixels; a set bit (bit 7 leftmost) takes the fill
// colour, a clear one the background. Aligned to the screen, not the bar.
using FillPattern = std::array<std::uint8_t, 8>;

void PlotClipped(Framebuffer& fb, int x, int y, std::uint8_t colour);
// One pixel wide, both end points drawn.
void DrawLine(Framebuffer& fb, int x1, int y1, int x2, int y2, std::uint8_t colour);
// Both corners included, in either order.
void FillBar(Framebuffer& fb, int x1, int y1, int x2, int y2, const FillPattern& pattern, std::uint8_t colour,
             std::uint8_t background);
void FillScreen(Framebuffer& fb, std::uint8_t colour);

}  // namespace zodaruv
