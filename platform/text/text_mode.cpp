#include "platform/text/text_mode.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/text/text_mode_font.h"

namespace zodaruv {
namespace {

using Picture = TextModePicture;

constexpr double kFrameNs = 800.0 * 449.0 / 25.175e6 * 1e9;
constexpr std::int64_t kCursorFrames = 8;
constexpr std::int64_t kBlinkFrames = 16;

std::int64_t FrameAt(std::chrono::nanoseconds t) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(t.count()) / kFrameNs));
}

// Each glyph row byte as eight 0x00/0xFF bytes, leftmost dot first, so a
// row of dots is two colours merged under a mask rather than eight branches.
static_assert(std::endian::native == std::endian::little, "eight dots are stored as one little-endian word");
constexpr std::array<std::uint64_t, 256> kRowMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits)
    for (int x = 0; x < 8; ++x)
      if (bits >> (7 - x) & 1) masks[static_cast<std::size_t>(bits)] |= std::uint64_t{0xFF} << (8 * x);
  return masks;
}();

void DrawCell(Picture& picture, int row, int col, Cell cell, bool blinking_shown) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101u;
  const std::uint64_t fg = (cell.attr & 0x0Fu) * kEachByte;
  const std::uint64_t bg = ((cell.attr >> 4) & 0x07u) * kEachByte;
  const bool hidden = (cell.attr & 0x80) && !blinking_shown;
  const auto& glyph = kTextModeFont[cell.ch];
  std::uint8_t* dots =
      &picture
           .pixels[static_cast<std::size_t>(row * Picture::kCellHeight * Picture::kWidth + col * Picture::kCellWidth)];
  for (int line = 0; line < Picture::kCellHeight; ++line, dots += Picture::kWidth) {
    const std::uint64_t mask = hidden ? 0 : kRowMasks[glyph[static_cast<std::size_t>(line)]];
    const std::uint64_t eight = (fg & mask) | (bg & ~mask);
    std::memcpy(dots, &eight, sizeof eight);
  }
}

void DrawCursor(Picture& picture, TextCursor cursor, std::span<const Cell> cells) {
  if (!cursor.shown || cursor.row < 0 || cursor.row >= Picture::kRows || cursor.column < 0 ||
      cursor.column >= Picture::kColumns)
    return;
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
  return BlinkPhase{.cursor_shown = frame / kCursorFrames % 2 == 0, .blinking_shown = frame / kBlinkFrames % 2 == 0};
}

std::chrono::nanoseconds NextBlinkChange(std::chrono::nanoseconds since_start) {
  // The cursor's flips include every flip of the blinking characters.
  const std::int64_t next = (FrameAt(since_start) / kCursorFrames + 1) * kCursorFrames;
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
  if (phase.cursor_shown) DrawCursor(picture, cursor, cells);
}

void DrawTextMode(const TextScreen& screen, BlinkPhase phase, TextModePicture& picture) {
  if (screen.Rows() != Picture::kRows || screen.Columns() != Picture::kColumns)
    throw std::invalid_argument("the text mode shows 80x25 cells");
  std::array<Cell, Picture::kRows * Picture::kColumns> cells;
  for (int row = 0; row < Picture::kRows; ++row)
    for (int col = 0; col < Picture::kColumns; ++col)
      cells[static_cast<std::size_t>(row * Picture::kColumns + col)] = screen.At(row, col);
  DrawTextMode(cells, TextCursor{screen.CursorRow(), screen.CursorColumn()}, phase, picture);
}

}  // namespace zodaruv
