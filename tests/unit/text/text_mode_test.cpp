/*
 * Draws text screens into a picture of palette indices and checks them dot by dot against glyphs
 * spelled out by hand. Tests start from a blank grey-on-black screen, change one cell or the
 * cursor, call DrawTextMode, and let ExpectOnlyCell demand that cell's look in its place and black
 * elsewhere. The blink phase is passed in as a value, so drawing needs no clock. The last tests
 * cover the timing that yields this phase, BlinkPhaseAt and NextBlinkChange, in units of video
 * frames.
 */
#include "platform/text/text_mode.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace zodaruv {
namespace {

using Picture = TextModePicture;
using namespace std::chrono_literals;

// Glyphs as the PC's VGA character generator had them, written out here so
// that a font converted wrongly, or a byte mapped to the wrong code point,
// shows up as a wrong picture.
using Glyph = std::array<const char*, 16>;
// Sixteen lines of eight dots, top to bottom: '#' takes the cell's foreground, anything else its
// background.
constexpr Glyph kGlyphA = {
    "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
    "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........",
};
constexpr Glyph kGlyphSmiley = {
    "........", "........", ".######.", "#......#", "#.#..#.#", "#......#", "#......#", "#.####.#",
    "#..##..#", "#......#", "#......#", ".######.", "........", "........", "........", "........",
};
constexpr Glyph kGlyphFull = {
    "########", "########", "########", "########", "########", "########", "########", "########",
    "########", "########", "########", "########", "########", "########", "########", "########",
};
constexpr Glyph kGlyphLowerHalf = {
    "........", "........", "........", "........", "........", "........", "........", "########",
    "########", "########", "########", "########", "########", "########", "########", "########",
};
constexpr Glyph kGlyphVerticalLine = {
    "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
    "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...", "...##...",
};
constexpr Glyph kGlyphBlank = {
    "........", "........", "........", "........", "........", "........", "........", "........",
    "........", "........", "........", "........", "........", "........", "........", "........",
};

// Row by row from the top left. Spaces in 0x07 draw as pure black, which ExpectOnlyCell relies on
// for all the cells it is not told about.
std::vector<Cell> BlankScreen() { return std::vector<Cell>(Picture::kRows * Picture::kColumns, Cell{' ', 0x07}); }

// Every dot of the picture: the one cell as given, the rest black.
void ExpectOnlyCell(const Picture& picture, int row, int col, const Glyph& glyph, int fg, int bg,
                    int underline_fg = -1) {
  int wrong = 0;
  for (int y = 0; y < Picture::kHeight; ++y)
    for (int x = 0; x < Picture::kWidth; ++x) {
      int want = 0;
      if (y / 16 == row && x / 8 == col) {
        const int line = y % 16;
        want = glyph[static_cast<std::size_t>(line)][x % 8] == '#' ? fg : bg;
        if (underline_fg >= 0 && line >= 13 && line <= 14) want = underline_fg;
      }
      // Every wrong dot is counted but only the first five are reported, so a picture that is
      // wrong throughout does not flood the log.
      if (picture.At(x, y) != want && ++wrong <= 5)
        ADD_FAILURE() << "dot " << x << "," << y << " is " << int{picture.At(x, y)} << ", want " << want;
    }
  EXPECT_EQ(wrong, 0);
}

struct CellCase {
  const char* what;
  int row, col;
  Cell cell;
  BlinkPhase phase;
  // The glyph expected on screen, which is not always the cell's own: a blinking character in its
  // off half is expected as blank.
  const Glyph* glyph;
  int fg, bg;
};

TEST(TextModeTest, EachCellShowsItsGlyphInItsColoursAtItsPlace) {
  // The first flag is the cursor's blink, the second the characters'. Here only the second
  // matters, as the cursor is hidden.
  const BlinkPhase both_on{true, true};
  const BlinkPhase blink_off{true, false};
  // Expected colours follow from the attribute: 0xCF has bit 7 set for blink, 4 in the next three
  // bits for the background and 15 in the low four for the foreground.
  const CellCase cases[] = {
      {"grey on black, top left", 0, 0, {'A', 0x07}, both_on, &kGlyphA, 7, 0},
      {"yellow on blue, bottom right", 24, 79, {'A', 0x1E}, both_on, &kGlyphA, 14, 1},
      {"white on cyan, mid screen", 12, 37, {'A', 0x3F}, both_on, &kGlyphA, 15, 3},
      {"bit 7 blinks, not a bright background: on half", 5, 6, {'A', 0xCF}, both_on, &kGlyphA, 15, 4},
      {"bit 7 blinks: off half shows the background", 5, 6, {'A', 0xCF}, blink_off, &kGlyphBlank, 15, 4},
      {"no bit 7: the blink's off half changes nothing", 5, 6, {'A', 0x4F}, blink_off, &kGlyphA, 15, 4},
      {"byte 1 is the smiley", 3, 70, {0x01, 0x0A}, both_on, &kGlyphSmiley, 10, 0},
      {"byte 0xDB is the full block", 1, 1, {0xDB, 0x2E}, both_on, &kGlyphFull, 14, 2},
      {"byte 0xDC is the lower half block", 1, 2, {0xDC, 0x5C}, both_on, &kGlyphLowerHalf, 12, 5},
      {"byte 0xB3 is the box's vertical line", 20, 40, {0xB3, 0x70}, both_on, &kGlyphVerticalLine, 0, 7},
      {"byte 0 is blank", 7, 7, {0x00, 0x6F}, both_on, &kGlyphBlank, 15, 6},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Cell> cells = BlankScreen();
    cells[static_cast<std::size_t>(c.row * Picture::kColumns + c.col)] = c.cell;
    Picture picture;
    // No case expects colour 9, so a dot left untouched shows up as wrong.
    picture.pixels.fill(9);  // every dot must be drawn
    DrawTextMode(cells, TextCursor{.shown = false}, c.phase, picture);
    ExpectOnlyCell(picture, c.row, c.col, *c.glyph, c.fg, c.bg);
  }
}

struct CursorCase {
  const char* what;
  Cell cell;
  BlinkPhase phase;
  const Glyph* glyph;
  int fg, bg;
  // Whether the underline is expected. It follows the cursor's own blink, so it stays visible in
  // the last case, where the character under it has blinked off.
  bool underline;
};

TEST(TextModeTest, TheCursorIsAnUnderlineInTheCellsForegroundWhileItsBlinkIsOn) {
  const CursorCase cases[] = {
      {"on a blank grey cell", {' ', 0x07}, {true, true}, &kGlyphBlank, 7, 0, true},
      {"in its blink's off half", {' ', 0x07}, {false, true}, &kGlyphBlank, 7, 0, false},
      {"over a glyph, in that cell's colour", {'A', 0x1E}, {true, true}, &kGlyphA, 14, 1, true},
      {"over a blinking character in its off half", {'A', 0x9C}, {true, false}, &kGlyphBlank, 12, 1, true},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Cell> cells = BlankScreen();
    cells[static_cast<std::size_t>(9 * Picture::kColumns + 33)] = c.cell;
    Picture picture;
    DrawTextMode(cells, TextCursor{9, 33}, c.phase, picture);
    // The underline is expected in the cell's foreground: 0x9C gives 12 on 1, so two lines of 12
    // across an otherwise plain background.
    ExpectOnlyCell(picture, 9, 33, *c.glyph, c.fg, c.bg, c.underline ? c.fg : -1);
  }
}

TEST(TextModeTest, ACursorOffTheScreenOrHiddenDrawsNothing) {
  // One past the last row, one past the last column, a negative row, and a valid place with the
  // cursor hidden. Column 80 of row 0 would land on row 1, column 0 if the position were merely
  // turned into an index.
  for (const TextCursor cursor : {TextCursor{25, 0}, TextCursor{0, 80}, TextCursor{-1, 3}, TextCursor{4, 4, false}}) {
    SCOPED_TRACE(std::to_string(cursor.row) + "," + std::to_string(cursor.column));
    Picture picture;
    // The default phase has the cursor's blink on, as the text screen test below shows, so only
    // the position or the hidden flag can keep the underline away.
    DrawTextMode(BlankScreen(), cursor, BlinkPhase{}, picture);
    ExpectOnlyCell(picture, 0, 0, kGlyphBlank, 7, 0);
  }
}

TEST(TextModeTest, ATextScreenIsDrawnWithItsOwnCursor) {
  TextScreen screen(25, 80);
  screen.SetAttribute(0x1E);
  screen.Output("\r\n\r\n   A");  // row 2, column 3, cursor after it at column 4
  Picture from_screen;
  DrawTextMode(screen, BlinkPhase{}, from_screen);

  std::vector<Cell> cells = BlankScreen();
  // The three spaces were printed too, so they carry the yellow-on-blue attribute; the line breaks
  // before them only moved the cursor and coloured nothing.
  cells[2 * 80 + 0] = cells[2 * 80 + 1] = cells[2 * 80 + 2] = Cell{' ', 0x1E};
  cells[2 * 80 + 3] = Cell{'A', 0x1E};
  Picture expected;
  DrawTextMode(cells, TextCursor{2, 4}, BlinkPhase{}, expected);
  EXPECT_TRUE(from_screen.pixels == expected.pixels);
  // The cursor's cell has the default grey attribute: its underline is grey.
  EXPECT_EQ(from_screen.At(4 * 8, 2 * 16 + 13), 7);
  // The opposite corner of the underline: the cell's last dot on the second of its two lines.
  EXPECT_EQ(from_screen.At(4 * 8 + 7, 2 * 16 + 14), 7);
  // The glyph's last line lies below the underline and keeps the background.
  EXPECT_EQ(from_screen.At(4 * 8, 2 * 16 + 15), 0);
}

TEST(TextModeTest, OnlyTheTextModesOwnSizeIsAccepted) {
  Picture picture;
  // One row short of 25. A size that does not match must throw, not be drawn in part.
  const std::vector<Cell> short_cells(80 * 24);
  EXPECT_THROW(DrawTextMode(short_cells, TextCursor{}, BlinkPhase{}, picture), std::invalid_argument);
  EXPECT_THROW(DrawTextMode(TextScreen(25, 40), BlinkPhase{}, picture), std::invalid_argument);
}

// One frame of the 400-line mode: 800 x 449 dots at 25.175 MHz.
constexpr double kFrameMs = 800.0 * 449.0 / 25175.0;

// A frame lasts about 14.27 ms, so 8 frames are about 114.14 ms. The cast drops the fraction of a
// nanosecond, so a whole number of frames may land just before its boundary.
std::chrono::nanoseconds Frames(double frames) {
  return std::chrono::nanoseconds(static_cast<long long>(frames * kFrameMs * 1e6));
}

TEST(TextModeTest, TheCursorBlinksEvery8FramesAndCharactersEvery16) {
  // The cases sit a hundredth of a frame to either side of a change, clear of that rounding. The
  // whole pattern repeats every 32 frames; the last case, about an hour in, is 7875 full rounds
  // and half a frame, so both are on again and no drift has built up.
  struct {
    double frames;
    BlinkPhase phase;
  } const cases[] = {
      {0, {true, true}},      {7.99, {true, true}},    {8.01, {false, true}}, {15.99, {false, true}},
      {16.01, {true, false}}, {24.01, {false, false}}, {32.01, {true, true}}, {70 * 3600 + 0.5, {true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(BlinkPhaseAt(Frames(c.frames)), c.phase);
  }
}

TEST(TextModeTest, TheNextBlinkChangeIsTheFirstMomentOfTheNewPhase) {
  using Ms = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Ms(NextBlinkChange(0ns)).count(), 8 * kFrameMs, 1e-6);
  for (const double frames : {0.0, 3.0, 7.999, 8.0, 12.5, 16.0, 1000.3, 252000.0}) {
    SCOPED_TRACE(frames);
    const auto now = Frames(frames);
    const auto next = NextBlinkChange(now);
    // Strictly later, even when asked at or next to a change, so that waiting for it always makes
    // progress.
    EXPECT_GT(next, now);
    // The cursor changes every 8 frames and the characters only at every second one of those
    // moments, so no wait is longer than 8 frames; the extra nanosecond allows for rounding. From
    // 12.5 frames the next change is at 16.
    EXPECT_LE(next - now, Frames(8) + 1ns);
    EXPECT_NE(BlinkPhaseAt(next), BlinkPhaseAt(now));
    // Together with the check before it, this pins the change to the nanosecond: the old phase
    // still holds just before, the new one from that moment on.
    EXPECT_EQ(BlinkPhaseAt(next - 1ns), BlinkPhaseAt(now));
  }
}

}  // namespace
}  // namespace zodaruv
