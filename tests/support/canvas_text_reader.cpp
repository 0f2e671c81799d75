// canvas_text_reader SHOT.ppm X Y SCALE
//   Reads the PC's 80x25 text mode back out of the page's canvas, or a
//   screenshot of it, whose picture starts at (X, Y) and shows each dot as
//   SCALE x SCALE (a whole number, as the page scales it): for each row, one
//   line "TEXT<TAB>FG<TAB>BG", TEXT the 80 characters (outside printable
//   ASCII as '?'), FG and BG 80 hex digits of each cell's colours; then
//   "cursor ROW COLUMN" or "cursor none". Exits 1 when a cell is no glyph of
//   the text mode's font in two EGA colours.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/text/text_mode.h"
#include "platform/text/text_mode_font.h"
#include "tests/support/ppm_image.h"

namespace {

using zodaruv::TextModePicture;

using zodaruv::testing::Image;
using zodaruv::testing::ReadPpm;

struct CellRead {
  int ch, fg, bg;
  bool cursor;
};

// The glyph whose dots split the cell into its two colours, first the
// blank cell, then with the cursor's underline in the foreground.
std::optional<CellRead> ReadCell(const std::array<std::array<int, 8>, 16>& dots) {
  for (bool cursor : {false, true}) {
    std::array<int, 256> order{};
    order[0] = ' ';
    for (int i = 1, c = 0; i < 256; ++c)
      if (c != ' ') order[i++] = c;
    for (int ch : order) {
      const auto& glyph = zodaruv::kTextModeFont[ch];
      int fg = -1, bg = -1;
      bool fits = true;
      for (int y = 0; y < 16 && fits; ++y)
        for (int x = 0; x < 8 && fits; ++x) {
          const bool on = (glyph[y] >> (7 - x) & 1) ||
                          (cursor && y >= TextModePicture::kCursorFirstLine && y <= TextModePicture::kCursorLastLine);
          int& want = on ? fg : bg;
          if (want < 0) want = dots[y][x];
          fits = want == dots[y][x];
        }
      if (fits && !(cursor && fg < 0)) return CellRead{ch, fg < 0 ? bg : fg, bg < 0 ? fg : bg, cursor};
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s SHOT.ppm X Y SCALE\n", argv[0]);
    return 2;
  }
  Image shot;
  if (!ReadPpm(argv[1], shot)) {
    std::fprintf(stderr, "%s: cannot read %s as binary PPM\n", argv[0], argv[1]);
    return 2;
  }
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), scale = std::atoi(argv[4]);
  if (scale < 1 || x0 + TextModePicture::kWidth * scale > shot.width ||
      y0 + TextModePicture::kHeight * scale > shot.height) {
    std::fprintf(stderr, "%s: the text mode does not fit the shot there\n", argv[0]);
    return 2;
  }
  auto colour_at = [&](int x, int y) {
    const std::size_t at =
        (static_cast<std::size_t>(y0 + y * scale + scale / 2) * shot.width + x0 + x * scale + scale / 2) * 3;
    for (int i = 0; i < 16; ++i) {
      const zodaruv::Rgb c = zodaruv::kEgaPalette[i];
      if (shot.rgb[at] == c.r && shot.rgb[at + 1] == c.g && shot.rgb[at + 2] == c.b) return i;
    }
    return -1;
  };
  int status = 0;
  std::optional<std::pair<int, int>> cursor;
  const char* hex = "0123456789abcdef";
  for (int row = 0; row < TextModePicture::kRows; ++row) {
    std::string text, fg, bg;
    for (int col = 0; col < TextModePicture::kColumns; ++col) {
      std::array<std::array<int, 8>, 16> dots{};
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) dots[y][x] = colour_at(col * 8 + x, row * 16 + y);
      const auto cell = ReadCell(dots);
      if (!cell || cell->fg < 0 || cell->bg < 0) {
        std::fprintf(stderr, "%s: row %d column %d is no glyph in two EGA colours\n", argv[0], row, col);
        status = 1;
        text += '#', fg += '-', bg += '-';
        continue;
      }
      if (cell->cursor) cursor = {row, col};
      text += cell->ch >= 0x20 && cell->ch < 0x7F ? static_cast<char>(cell->ch) : '?';
      fg += hex[cell->fg];
      bg += hex[cell->bg];
    }
    std::printf("%s\t%s\t%s\n", text.c_str(), fg.c_str(), bg.c_str());
  }
  if (cursor)
    std::printf("cursor %d %d\n", cursor->first, cursor->second);
  else
    std::printf("cursor none\n");
  return status;
}
