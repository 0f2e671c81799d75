#include "platform/backends/window_text/window_text_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/key_buffer.h"

namespace zodaruv {
namespace {

using namespace std::chrono_literals;
using Picture = TextModePicture;

// The window is never opened: presents do nothing, the picture is all there is.
struct WindowTextViewTest : testing::Test {
  KeyBuffer keys;
  SdlWindow window{keys};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  WindowTextView view{window};

  bool Shows(const std::vector<Cell>& cells, TextCursor cursor, BlinkPhase phase, std::chrono::nanoseconds at) {
    Picture expected;
    DrawTextMode(cells, cursor, phase, expected);
    const std::uint8_t* dots = view.DotsAt(start + at);
    return std::equal(expected.pixels.begin(), expected.pixels.end(), dots);
  }
};

std::vector<Cell> Blank(std::uint8_t attr = 0x07) { return std::vector<Cell>(80 * 25, Cell{' ', attr}); }

TEST_F(WindowTextViewTest, CellsScrollsAndClearsReachThePicture) {
  std::vector<Cell> cells = Blank();
  view.PutCell(0, 0, 'A', 0x1E);
  view.PutCell(24, 79, 'Z', 0x4F);
  view.MoveCursor(24, 79);
  cells[0] = {'A', 0x1E};
  cells[24 * 80 + 79] = {'Z', 0x4F};
  EXPECT_TRUE(Shows(cells, {24, 79}, {true, true}, 1ms));

  // Up one row: the top row is gone, the new bottom row blank in the given attribute.
  view.ScrollUp(0x20);
  std::vector<Cell> scrolled = Blank();
  scrolled[23 * 80 + 79] = {'Z', 0x4F};
  for (int col = 0; col < 80; ++col) scrolled[24 * 80 + col] = {' ', 0x20};
  EXPECT_TRUE(Shows(scrolled, {24, 79}, {true, true}, 2ms));

  view.Clear(0x10);
  view.MoveCursor(0, 0);
  EXPECT_TRUE(Shows(Blank(0x10), {0, 0}, {true, true}, 3ms));
  // Out of the screen: ignored, not written past the cells.
  view.PutCell(25, 0, 'X', 0x07);
  view.PutCell(0, -1, 'X', 0x07);
  EXPECT_TRUE(Shows(Blank(0x10), {0, 0}, {true, true}, 4ms));
}

TEST_F(WindowTextViewTest, TheCursorAndBlinkingCharactersBlinkFromTheViewsStart) {
  std::vector<Cell> cells = Blank();
  view.PutCell(3, 3, 'B', 0x8A);  // blinking light green
  view.MoveCursor(5, 5);
  cells[3 * 80 + 3] = {'B', 0x8A};
  const auto change = NextBlinkChange(0ns);
  EXPECT_TRUE(Shows(cells, {5, 5}, {true, true}, change - 1ms));
  EXPECT_TRUE(Shows(cells, {5, 5}, {false, true}, change + 1ms));
  EXPECT_TRUE(Shows(cells, {5, 5}, {true, false}, NextBlinkChange(change) + 1ms));
  // The window is told when to show the next phase.
  const auto next = view.NextChange(start + 1ms);
  ASSERT_TRUE(next);
  using Ms = std::chrono::duration<double, std::milli>;
  EXPECT_NEAR(Ms(*next - start).count(), Ms(change).count(), 0.5);
}

}  // namespace
}  // namespace zodaruv
