/*
 * Pins down the text console: how reals are formatted, how output moves the cursor, scrolls and
 * takes its colour, how keys are read, and when a break ends the program. The FormatReal tests
 * need no host. The others use a fixture that installs a headless host and starts the console;
 * they script keys and breaks on the host, act through Write and ReadChar, and read the result
 * from Screen() and the key buffer.
 */
#include <gtest/gtest.h>

#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

struct FormatCase {
  double value;
  const char* text;
};

TEST(FormatReal, WidthTenThreeDecimalsRoundsHalvesAwayFromZero) {
  // 1.5625, 7.8125, 39.0625 and 0.3125 are exact in binary and so are true ties; rounding halves
  // to even would give 1.562, 7.812, 39.062 and 0.312. Negative values round by magnitude, so
  // -1.5625 becomes -1.563.
  const FormatCase cases[] = {
      {1.0, "     1.000"},      {1.5625, "     1.563"},           {7.8125, "     7.813"},      {39.0625, "    39.063"},
      {0.3125, "     0.313"},   {10000.0 / 32767, "     0.305"},  {10000.0 / 3, "  3333.333"}, {10000.0, " 10000.000"},
      {-10000.0, "-10000.000"}, {10000.0 / -25536, "    -0.392"}, {-1.5625, "    -1.563"},     {0.9995, "     1.000"},
      {0.0, "     0.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatReal(c.value, 10, 3), c.text) << c.value;
}

TEST(FormatReal, LongerTextIsWrittenWhole) { EXPECT_EQ(FormatReal(123456789.0, 10, 3), "123456789.000"); }

// The written coefficient must equal the exact quotient rounded, for every
// total the calibration can produce.
TEST(FormatReal, MatchesExactQuotientForEveryTotal) {
  // The range covers a 16-bit total read as signed or as unsigned; zero has no quotient and is
  // skipped.
  for (long total = -32768; total <= 65535; ++total) {
    if (total == 0) continue;
    const long magnitude = total < 0 ? -total : total;
    // round(10^7 / |total|), halves up, in exact integers
    const long thousandths = (2 * 10'000'000L + magnitude) / (2 * magnitude);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%s%ld.%03ld", total < 0 ? "-" : "", thousandths / 1000,
                  thousandths % 1000);
    std::string text = FormatReal(10000.0 / static_cast<double>(total), 10, 3);
    // The expected text has no padding, so the leading blanks are cut off before comparing.
    ASSERT_EQ(text.substr(text.find_first_not_of(' ')), expected) << total;
  }
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHost(host);
    StartConsole();
  }
  HeadlessHost host;
};

TEST_F(ConsoleTest, WrapIsImmediateAndScrollBringsBlankRowInCurrentAttribute) {
  ClearScreen();
  // The eightieth character already moves the cursor to row 1, so the WriteLine below leaves row 1
  // blank instead of merely ending row 0.
  Write(std::string(80, 'x'));
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_EQ(Screen().CursorColumn(), 0);
  WriteLine();
  EXPECT_EQ(Screen().CursorRow(), 2);
  EXPECT_EQ(Screen().RowText(1), std::string(80, ' '));

  // From row 2, 22 line ends bring the cursor to row 24, the last one, without scrolling.
  for (int i = 0; i < 22; ++i) WriteLine();
  SetTextColor(4);
  Write("bottom");
  EXPECT_EQ(Screen().CursorRow(), 24);
  WriteLine();  // scrolls
  EXPECT_EQ(Screen().RowText(0), std::string(80, ' '));
  EXPECT_EQ(Screen().RowText(23).substr(0, 6), "bottom");
  EXPECT_EQ(Screen().At(24, 0).attr, 0x04);
}

TEST_F(ConsoleTest, ControlBytes) {
  Write("ab\bc");
  EXPECT_EQ(Screen().RowText(0).substr(0, 2), "ac");
  // The cursor is at column 2, so four backspaces are two more than it can go. They move without
  // erasing, which is why the c survives.
  Write("\b\b\b\bz");  // backspace stops at column 0
  EXPECT_EQ(Screen().RowText(0).substr(0, 2), "zc");
  Write("\rq\n");
  EXPECT_EQ(Screen().RowText(0).substr(0, 2), "qc");
  EXPECT_EQ(Screen().CursorRow(), 1);
  // The line feed only moves down; the column stays at 1, after the q.
  EXPECT_EQ(Screen().CursorColumn(), 1);
}

TEST_F(ConsoleTest, WriteFormsIntegersAndStrings) {
  Write("-", 19, "-", -42, 'c');
  EXPECT_EQ(Screen().RowText(0).substr(0, 8), "-19--42c");
}

TEST_F(ConsoleTest, ClearScreenUsesCurrentBackgroundAndKeepsForegroundChange) {
  SetTextColor(14);
  ClearScreen();
  // The cleared cells take the whole attribute: background 0 in the high four bits, foreground 14
  // in the low four.
  EXPECT_EQ(Screen().At(10, 10).attr, 0x0E);
  EXPECT_EQ(Screen().CursorRow(), 0);
}

TEST_F(ConsoleTest, KeyWithoutCharacterGivesZeroThenScanCode) {
  host.TypeAt(0, ScanKey(59));
  host.TypeAt(0, 'a');
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(ReadChar(), 59);
  EXPECT_EQ(ReadChar(), 'a');
}

TEST_F(ConsoleTest, BreakAtReadCharDiscardsKeysWritesCaretCAndEnds) {
  host.TypeAt(0, 'a');
  // Key and break are due at the same moment, and the break wins: the key is thrown away unread.
  host.BreakAt(0);
  Write("xy");
  try {
    ReadChar();
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
    EXPECT_TRUE(end.error_line.empty());
  }
  EXPECT_EQ(Screen().RowText(0).substr(0, 4), "xy^C");
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_EQ(host.Keys().Size(), 0u);
}

TEST_F(ConsoleTest, BreakDuringWaitIsNoticedAtEndOfNextOutput) {
  host.BreakAt(50);
  DelayMs(100);  // the wait itself goes on
  EXPECT_DOUBLE_EQ(host.NowMs(), 100);
  // The break came at 50 ms, but it is acted on only after all three arguments are written, not
  // between them.
  EXPECT_THROW(Write("one ", 2, " three"), ProgramEnd);
  EXPECT_EQ(Screen().RowText(0).substr(0, 14), "one 2 three^C ");
}

TEST_F(ConsoleTest, KeyBufferHoldsFifteenKeys) {
  // Twenty keys from 'a' to 't' are typed; the first fifteen, up to 'o', are kept and the later
  // ones are lost.
  for (int i = 0; i < 20; ++i) host.TypeAt(0, static_cast<std::uint8_t>('a' + i));
  DelayMs(1);
  EXPECT_EQ(host.Keys().Size(), KeyBuffer::kCapacity);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(ReadChar(), 'a' + i);
}

}  // namespace
}  // namespace zodaruv
