// The PC's colour text mode as a picture: 80x25 cells of 8x16 dots, each
// dot an index into the 16 EGA colours. A backend only scales and shows
// it; the text mode's own rules (attribute bits, blinking, the cursor's
// shape) are all here.
//
// The attribute is background << 4 | foreground, with bit 7 as the PC sets
// it at start: it makes the character blink, so the background has only
// the 8 dark colours. A blinking character's off half shows its
// background. The cursor is an underline on the cell's scan lines 13 and
// 14, in the cell's foreground colour, blinking on its own faster rate.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "platform/text/text_screen.h"

namespace zodaruv {

struct TextModePicture {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;
  static constexpr int kWidth = kColumns * kCellWidth;
  static constexpr int kHeight = kRows * kCellHeight;
  static constexpr int kCursorFirstLine = 13;
  static constexpr int kCursorLastLine = 14;

  // Colour index 0-15 of each dot, row by row.
  std::array<std::uint8_t, kWidth * kHeight> pixels{};

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
};

// Which half of its blink the cursor and the blinking characters are in.
struct BlinkPhase {
  bool cursor_shown = true;
  bool blinking_shown = true;
  friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

// The 400-line mode refreshes at 25.175 MHz / (800 x 449 dots), about
// 70.09 Hz; the cursor flips every 8 frames and blinking characters every
// 16, both shown at time 0.
BlinkPhase BlinkPhaseAt(std::chrono::nanoseconds since_start);
// The first moment after since_start at which the phase changes.
std::chrono::nanoseconds NextBlinkChange(std::chrono::nanoseconds since_start);

struct TextCursor {
  int row = 0;
  int column = 0;
  bool shown = true;  // off the screen: not shown either
};

// cells: kRows x kColumns, row by row. Throws std::invalid_argument on any
// other size.
void DrawTextMode(std::span<const Cell> cells, TextCursor cursor, BlinkPhase phase, TextModePicture& picture);
// The screen must be kRows x kColumns.
void DrawTextMode(const TextScreen& screen, BlinkPhase phase, TextModePicture& picture);

}  // namespace zodaruv
