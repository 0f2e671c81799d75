// text_mode_reader SHOT.ppm X Y WIDTH HEIGHT
//   Reads the PC text mode back from a screenshot of the window whose
//   inside is at (X, Y), WIDTH x HEIGHT: each cell's character by its exact
//   glyph in the 8x16 font, its colours, and the cursor. The text mode is
//   expected in the window's 4:3 frame (the largest whole multiple of
//   640x480, centred); each dot is read at the centre of the screen pixels
//   it covers. Prints, for rows 0-24:
//     text R |the 80 characters|     ('?' where no glyph matches)
//     attr R AA AA ...               (background and foreground in hex;
//                                     '-' for the foreground of a blank
//                                     cell, '??' where unreadable)
//   then "cursor R C" or "cursor none", and "foreign N": the number of the
//   window's pixels that are none of the 16 EGA colours.
// text_mode_reader locate SHOT.ppm
//   Prints "X Y WIDTH HEIGHT" of the widest black area on the screen: the
//   inside of a window showing the text mode with its right column blank,
//   where the screenshot of a compositor's output has no other way to
//   tell where the window is.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "platform/text/text_mode_font.h"
#include "tests/support/ppm_image.h"

namespace {

using zodaruv::testing::Image;
using zodaruv::testing::ReadPpm;

struct Read {
  char ch = '?';
  std::string attr = "??";
  bool cursor = false;
};

// The glyph rows that the dots of colour fg make.
std::array<std::uint8_t, 16> Mask(const std::array<std::array<int, 8>, 16>& dots, int fg) {
  std::array<std::uint8_t, 16> mask{};
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x)
      if (dots[static_cast<std::size_t>(line)][static_cast<std::size_t>(x)] == fg)
        mask[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> x);
  return mask;
}

// Printable ASCII first: a character the program writes wins over a
// look-alike elsewhere in the character set.
int MatchGlyph(const std::array<std::uint8_t, 16>& mask, bool cursor_lines_ignored) {
  for (int pass = 0; pass < 2; ++pass)
    for (int code = 0; code < 256; ++code) {
      if ((code >= 0x20 && code < 0x7F) != (pass == 0)) continue;
      const auto& glyph = zodaruv::kTextModeFont[static_cast<std::size_t>(code)];
      bool same = true;
      for (int line = 0; line < 16 && same; ++line) {
        if (cursor_lines_ignored && (line == 13 || line == 14)) continue;
        same = glyph[static_cast<std::size_t>(line)] == mask[static_cast<std::size_t>(line)];
      }
      if (same) return code;
    }
  return -1;
}

char Hex(int v) { return "0123456789abcdef"[v & 15]; }

Read ReadCell(const std::array<std::array<int, 8>, 16>& dots) {
  std::vector<int> colours;
  for (const auto& line : dots)
    for (int c : line) {
      if (c < 0) return {};
      bool known = false;
      for (int k : colours) known = known || k == c;
      if (!known) colours.push_back(c);
    }
  if (colours.size() == 1) return Read{' ', std::string{Hex(colours[0]), '-'}, false};
  if (colours.size() > 2) return {};
  // A cursor is two full lines 13 and 14 in the foreground colour.
  for (const bool cursor : {false, true})
    for (int i = 0; i < 2; ++i) {
      const int fg = colours[static_cast<std::size_t>(i)], bg = colours[static_cast<std::size_t>(1 - i)];
      const auto mask = Mask(dots, fg);
      if (cursor && (mask[13] != 0xFF || mask[14] != 0xFF)) continue;
      const int code = MatchGlyph(mask, cursor);
      if (code < 0) continue;
      // A blank cell under the cursor has no glyph dots of its own.
      return Read{static_cast<char>(code < 0x20 || code >= 0x7F ? '?' : code), std::string{Hex(bg), Hex(fg)}, cursor};
    }
  return {};
}

}  // namespace

int Locate(const Image& shot) {
  int best = 0, bx = 0, by = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0, run = 0; x <= shot.width; ++x) {
      if (x < shot.width && shot.Colour(x, y) == 0) {
        ++run;
        continue;
      }
      if (run > best) best = run, bx = x - run, by = y;
      run = 0;
    }
  if (best == 0) return 1;
  const int column = bx + best - 1;
  int top = by, bottom = by;
  while (top > 0 && shot.Colour(column, top - 1) == 0) --top;
  while (bottom + 1 < shot.height && shot.Colour(column, bottom + 1) == 0) ++bottom;
  std::printf("%d %d %d %d\n", bx, top, best, bottom - top + 1);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "locate") {
    Image shot;
    if (!ReadPpm(argv[2], shot)) return 1;
    return Locate(shot);
  }
  if (argc != 6) {
    std::fprintf(stderr, "usage: text_mode_reader SHOT.ppm X Y WIDTH HEIGHT | locate SHOT.ppm\n");
    return 2;
  }
  Image shot;
  if (!ReadPpm(argv[1], shot)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const int wx = std::atoi(argv[2]), wy = std::atoi(argv[3]), ww = std::atoi(argv[4]), wh = std::atoi(argv[5]);
  int scale = std::min(ww / 640, wh / 480);
  if (scale < 1) scale = 1;
  const int fw = 640 * scale, fh = 480 * scale;
  const int fx = wx + (ww - fw) / 2, fy = wy + (wh - fh) / 2;

  int cursor_row = -1, cursor_col = -1;
  for (int row = 0; row < 25; ++row) {
    std::string text, attrs;
    for (int col = 0; col < 80; ++col) {
      std::array<std::array<int, 8>, 16> dots{};
      for (int line = 0; line < 16; ++line)
        for (int x = 0; x < 8; ++x) {
          // Dot d of n on a side of f pixels covers the pixels whose centres
          // lie within [d, d + 1) * f / n: the pixel at (d + 1/2) * f / n is
          // always one of them.
          const int d = row * 16 + line, dx = col * 8 + x;
          dots[static_cast<std::size_t>(line)][static_cast<std::size_t>(x)] =
              shot.Colour(fx + (2 * dx + 1) * fw / 1280, fy + (2 * d + 1) * fh / 800);
        }
      const Read read = ReadCell(dots);
      text.push_back(read.ch);
      attrs += (col ? " " : "") + read.attr;
      if (read.cursor) cursor_row = row, cursor_col = col;
    }
    std::printf("text %d |%s|\n", row, text.c_str());
    std::printf("attr %d %s\n", row, attrs.c_str());
  }
  if (cursor_row >= 0)
    std::printf("cursor %d %d\n", cursor_row, cursor_col);
  else
    std::printf("cursor none\n");
  long foreign = 0;
  for (int y = wy; y < wy + wh; ++y)
    for (int x = wx; x < wx + ww; ++x) foreign += shot.Colour(x, y) < 0;
  std::printf("foreign %ld\n", foreign);
}
