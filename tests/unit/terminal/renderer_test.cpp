/*
 * Drives a Renderer with no terminal behind it: cells, scrolls and cursor moves go in, and
 * TakeOutput hands over the escape sequences and text they amount to, which are compared byte for
 * byte. Because most comparisons cover the whole output, a needless move or repeated colour fails
 * as surely as a wrong one. The renderer carries its cursor position, colour and cell contents
 * from one TakeOutput to the next, so tests drain earlier output before the step they look at. The
 * colour functions are tested on their own, without a Renderer.
 */
#include "platform/backends/terminal/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace zodaruv {
namespace {

// Rows and columns here count from 1, as the terminal's do, while PutCell and MoveCursor count
// from 0: cell (1, 0) is reached with Cup(2, 1).
std::string Cup(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

TEST(ColourSequence, SixteenColoursUseTheAnsiColourOfTheSameNameBrightForEightToFifteen) {
  // black blue green cyan red magenta brown grey, then their bright forms
  const int kForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  // Only eight backgrounds, since the attribute's top bit is blink. The order differs from ANSI's
  // because the PC has blue in bit 0 and red in bit 2: blue is 1 here but 44, not 41.
  const int kBackground[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      // Foreground in the low four bits, background in the three above: 14 on 1 gives 0x1E,
      // expected as 93 on 44.
      const auto attr = static_cast<std::uint8_t>(bg << 4 | fg);
      const std::string expected =
          "\x1b[0;" + std::to_string(kForeground[fg]) + ";" + std::to_string(kBackground[bg]) + "m";
      EXPECT_EQ(ColourSequence(attr, ColourDepth::kAnsi16), expected) << fg << " on " << bg;
      // Blink is not shown: the same colours with bit 7 set.
      EXPECT_EQ(ColourSequence(attr | 0x80, ColourDepth::kAnsi16), expected) << fg << " on " << bg;
    }
  }
}

TEST(ColourSequence, TrueColourIsTheEgaPaletteExactly) {
  EXPECT_EQ(ColourSequence(0x1E, ColourDepth::kTrueColour), "\x1b[0;38;2;255;255;85;48;2;0;0;170m");
  // Brown is the palette's odd one out: its green is 85, where the pattern of the other dark
  // colours would give 170.
  EXPECT_EQ(ColourSequence(0x06, ColourDepth::kTrueColour), "\x1b[0;38;2;170;85;0;48;2;0;0;0m");
  // Bit 7 is dropped here too, so the background is colour 7 (170 each), not 15.
  EXPECT_EQ(ColourSequence(0xF8, ColourDepth::kTrueColour), "\x1b[0;38;2;85;85;85;48;2;170;170;170m");
}

TEST(ColourSequence, DepthFromColorterm) {
  EXPECT_EQ(ColourDepthFrom("truecolor"), ColourDepth::kTrueColour);
  EXPECT_EQ(ColourDepthFrom("24bit"), ColourDepth::kTrueColour);
  // getenv gives null for a variable that is not set; that must fall back to 16 colours like an
  // empty value.
  EXPECT_EQ(ColourDepthFrom(nullptr), ColourDepth::kAnsi16);
  EXPECT_EQ(ColourDepthFrom(""), ColourDepth::kAnsi16);
  EXPECT_EQ(ColourDepthFrom("256color"), ColourDepth::kAnsi16);
}

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() : r(3, 4, ColourDepth::kAnsi16) {
    r.Begin();
    // Discards Begin's own sequences and leaves the cursor settled at the top left, so each test
    // sees only what it caused.
    r.TakeOutput();
  }
  Renderer r;
};

TEST_F(RendererTest, CellsInARowNeedOnePositionAndOneColour) {
  r.PutCell(1, 0, 'A', 0x07);
  r.PutCell(1, 1, 'B', 0x07);
  r.PutCell(1, 2, 'C', 0x1E);
  r.MoveCursor(1, 3);
  // B follows A with neither move nor colour. After C the cursor already stands at column 3, where
  // MoveCursor wants it, so no move ends the output.
  EXPECT_EQ(r.TakeOutput(), Cup(2, 1) + "\x1b[0;37;40mAB\x1b[0;93;44mC");
  // Nothing new: nothing to write, the cursor is already in place.
  EXPECT_EQ(r.TakeOutput(), "");
}

TEST_F(RendererTest, AfterTheLastColumnTheNextCellAndTheCursorArePlacedExplicitly) {
  r.PutCell(0, 3, 'x', 0x07);
  r.PutCell(1, 0, 'y', 0x07);
  r.MoveCursor(1, 1);
  // With autowrap off the cursor does not go on to the next row by itself, hence the move before
  // y. The colour is still in force and is not sent again.
  EXPECT_EQ(r.TakeOutput(), Cup(1, 4) + "\x1b[0;37;40mx" + Cup(2, 1) + "y");
  // The console's cursor on the next row after the bottom-right cell.
  r.PutCell(2, 3, 'z', 0x07);
  r.MoveCursor(0, 0);
  EXPECT_EQ(r.TakeOutput(), Cup(3, 4) + "z" + Cup(1, 1));
}

TEST(Renderer, BytesOutsidePrintableAsciiShowTheirPcGlyph) {
  const std::uint8_t bytes[] = {'~', 0x00, 0x01, 0x1B, 0x7F, 0xB0, 0xC9, 0xE1, 0xFF};
  Renderer r(1, static_cast<int>(std::size(bytes)), ColourDepth::kAnsi16);
  for (std::size_t i = 0; i < std::size(bytes); ++i) r.PutCell(0, static_cast<int>(i), bytes[i], 0x07);
  r.MoveCursor(0, 0);
  // Control bytes must never reach the terminal raw: 0x1B comes out as an arrow, not as the start
  // of an escape sequence, and 0x00 as a space.
  EXPECT_EQ(r.TakeOutput(), Cup(1, 1) + "\x1b[0;37;40m~ ☺←⌂░╔ß\u00A0" + Cup(1, 1));
}

TEST_F(RendererTest, ClearWritesEveryCellInTheBackground) {
  r.Clear(0x17);
  r.MoveCursor(0, 0);
  const std::string spaces(4, ' ');
  // No move precedes the first row, as the cursor is already at the top left; each later row needs
  // one because the row before it ended in the last column.
  EXPECT_EQ(r.TakeOutput(), "\x1b[0;37;44m" + spaces + Cup(2, 1) + spaces + Cup(3, 1) + spaces + Cup(1, 1));
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_EQ(r.At(row, col), (Cell{' ', 0x17}));
}

TEST_F(RendererTest, ScrollUpMovesTheShadowAndBlanksTheNewRowInTheGivenBackground) {
  r.PutCell(1, 0, 'a', 0x07);
  r.PutCell(2, 0, 'b', 0x07);
  r.TakeOutput();
  r.ScrollUp(0x40);
  r.MoveCursor(2, 0);
  // The newline on the bottom row makes the terminal itself scroll, so only the new row is drawn:
  // attribute 0x40 is black on red, 30 and 41.
  EXPECT_EQ(r.TakeOutput(), Cup(3, 1) + "\n" + Cup(3, 1) + "\x1b[0;30;41m    " + Cup(3, 1));
  EXPECT_EQ(r.At(0, 0).ch, 'a');
  EXPECT_EQ(r.At(1, 0).ch, 'b');
  EXPECT_EQ(r.At(2, 0), (Cell{' ', 0x40}));
}

TEST_F(RendererTest, RepaintDrawsTheShadowAgainWithColoursChosenAfresh) {
  r.Clear(0x07);
  r.PutCell(0, 0, 'h', 0x02);
  r.PutCell(0, 1, 'i', 0x02);
  r.MoveCursor(0, 2);
  r.TakeOutput();
  r.End();
  r.TakeOutput();
  r.Begin();
  // Nothing is put again after End and Begin: the cells and the cursor position must have outlived
  // both. The colour is sent anew, since End reset it.
  r.Repaint();
  EXPECT_EQ(r.TakeOutput(), std::string("\x1b[r\x1b[?7l\x1b[?25h\x1b[?1036;1039s\x1b[?1036;1039h") + Cup(1, 1) +
                                "\x1b[0;32;40mhi\x1b[0;37;40m  " + Cup(2, 1) + "    " + Cup(3, 1) + "    " + Cup(1, 3));
}

TEST_F(RendererTest, EndLeavesTheCellsAndTheCursorWhereTheyAre) {
  r.PutCell(2, 0, 'e', 0x0F);
  r.MoveCursor(2, 1);
  r.TakeOutput();
  r.End();
  // No clear, no move: colours reset, autowrap back on, cursor shown, the
  // Alt keys' modes as the user had them.
  EXPECT_EQ(r.TakeOutput(), "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1036;1039r");
}

// The terminal keeps one saved value per mode: a second save before the
// restore would put ours in place of the user's.
TEST(Renderer, AltModesAreSavedOnlyOnceUntilGivenBack) {
  const std::string save = "\x1b[?1036;1039s", set = "\x1b[?1036;1039h", restore = "\x1b[?1036;1039r";
  Renderer r(1, 1, ColourDepth::kAnsi16);
  const auto saves = [&save](const std::string& out) { return out.find(save) != std::string::npos; };
  r.Begin();
  std::string out = r.TakeOutput();
  EXPECT_TRUE(saves(out) && out.find(set) > out.find(save)) << "saved, then set: " << out;
  r.Begin();
  out = r.TakeOutput();
  EXPECT_FALSE(saves(out)) << "taken again without a give-back: " << out;
  EXPECT_NE(out.find(set), std::string::npos) << "set again, the shell may have changed it: " << out;
  r.End();
  EXPECT_NE(r.TakeOutput().find(restore), std::string::npos);
  r.Begin();
  EXPECT_TRUE(saves(r.TakeOutput())) << "after a give-back the user's setting is saved afresh";
}

}  // namespace
}  // namespace zodaruv
