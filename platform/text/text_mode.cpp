/*
 * Turns 80x25 cells into a 640x400 picture of colour indices, and elapsed time into blink phases.
 * Each draw overwrites every dot, so the picture needs no clearing first, and the cursor goes on
 * top. Both blink rates count the same frames, so a picture stays valid for its phase until the
 * moment NextBlinkChange gives.
 */
#include "platform/text/text_mode.h"

#include <cmath>
#include <stdexcept>

#include "platform/text/text_mode_font.h"

namespace zodaruv {
namespace {

using Picture = TextModePicture;

// About 14.27 ms a frame, so the cursor flips roughly every 114 ms and blinking characters every
// 228 ms.
constexpr double kFrameNs = 800.0 * 449.0 / 25.175e6 * 1e9;
constexpr std::int64_t kCursorFrames = 8;
constexpr std::int64_t kBlinkFrames = 16;

std::int64_t FrameAt(std::chrono::nanoseconds t) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(t.count()) / kFrameNs));
}

void DrawCell(Picture& picture, int row, int col, Cell cell, bool blinking_shown) {
  // Attribute 0x9E, for example, is foreground 14 on background 1, blinking.
  const std::uint8_t fg = cell.attr & 0x0F;
  const std::uint8_t bg = (cell.attr >> 4) & 0x07;
  const bool hidden = (cell.attr & 0x80) && !blinking_shown;
  const auto& glyph = kTextModeFont[cell.ch];
  for (int line = 0; line < Picture::kCellHeight; ++line) {
    const std::uint8_t bits = hidden ? 0 : glyph[static_cast<std::size_t>(line)];
    std::uint8_t* dot = &picture.pixels[static_cast<std::size_t>((row * Picture::kCellHeight + line) * Picture::kWidth +
                                                                 col * Picture::kCellWidth)];
    for (int x = 0; x < Picture::kCellWidth; ++x) dot[x] = (bits >> (7 - x) & 1) ? fg : bg;
  }
}

void DrawCursor(Picture& picture, TextCursor cursor, std::span<const Cell> cells) {
  // Must come before the lookup below, which would index outside the cells for a cursor off the
  // screen.
  if (!cursor.shown || cursor.row < 0 || cursor.row >= Picture::kRows || cursor.column < 0 ||
      cursor.column >= Picture::kColumns)
    return;
  // The blink bit is not consulted, so the cursor still shows on a character in its hidden half.
  const std::uint8_t fg = cells[static_cast<std::size_t>(cursor.row * Picture::kColumns + cursor.column)].attr & 0x0F;
  for (int line = Picture::kCursorFirstLine; line <= Picture::kCursorLastLine; ++line) {
    std::uint8_t* dot = &picture.pixels[static_cast<std::size_t>(
        (cursor.row * Picture::kCellHeight + line) * Picture::kWidth + cursor.column * Picture::kCellWidth)];
    for (int x = 0; x < Picture::kCellWidth; ++x) dot[x] = fg;
  }
}

}  // namespace

BlinkPhase BlinkPhaseAt(std::chrono::nanoseconds since_start) {
  const std::int64_t frame = FrameAt(since_start);
  // At frame 20 the cursor is shown (20 / 8 = 2, even) and blinking characters are hidden (20 / 16
  // = 1, odd).
  return BlinkPhase{.cursor_shown = frame / kCursorFrames % 2 == 0, .blinking_shown = frame / kBlinkFrames % 2 == 0};
}

std::chrono::nanoseconds NextBlinkChange(std::chrono::nanoseconds since_start) {
  // The cursor's flips include every flip of the blinking characters.
  const std::int64_t next = (FrameAt(since_start) / kCursorFrames + 1) * kCursorFrames;
  // From frame 20 the next flip is frame 24, about 342.4 ms after the start.
  auto at = std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(static_cast<double>(next) * kFrameNs)));
  // Rounding must never give a moment that still lies in the old phase.
  while (FrameAt(at) < next) at += std::chrono::nanoseconds(1);
  return at;
}

void DrawTextMode(std::span<const Cell> cells, TextCursor cursor, BlinkPhase phase, TextModePicture& picture) {
  if (cells.size() != static_cast<std::size_t>(Picture::kRows * Picture::kColumns))
    throw std::invalid_argument("the text mode shows 80x25 cells");
  for (int row = 0; row < Picture::kRows; ++row)
    for (int col = 0; col < Picture::kColumns; ++col)
      DrawCell(picture, row, col, cells[static_cast<std::size_t>(row * Picture::kColumns + col)], phase.blinking_shown);
  // Drawn last, since the cell under it would paint over its lines.
  if (phase.cursor_shown) DrawCursor(picture, cursor, cells);
}

void DrawTextMode(const TextScreen& screen, BlinkPhase phase, TextModePicture& picture) {
  if (screen.Rows() != Picture::kRows || screen.Columns() != Picture::kColumns)
    throw std::invalid_argument("the text mode shows 80x25 cells");
  // Flattened row by row, the layout the span overload reads.
  std::array<Cell, Picture::kRows * Picture::kColumns> cells;
  for (int row = 0; row < Picture::kRows; ++row)
    for (int col = 0; col < Picture::kColumns; ++col)
      cells[static_cast<std::size_t>(row * Picture::kColumns + col)] = screen.At(row, col);
  DrawTextMode(cells, TextCursor{screen.CursorRow(), screen.CursorColumn()}, phase, picture);
}

}  // namespace zodaruv
