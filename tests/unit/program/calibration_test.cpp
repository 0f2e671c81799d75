/*
 * Runs the speed calibration on a headless host with a virtual clock, then reads the outcome from
 * the console screen, the shared SpeedCoef and the host's records. The fixture installs the host
 * and starts the console; a test scripts its keys, break or wait scale first and only then calls
 * Calibrate(), because the calibration runs to its end in that one call. An early end arrives as a
 * thrown ProgramEnd, which the fixture turns into a value, so an empty optional means a normal
 * finish.
 */
#include <gtest/gtest.h>

#include <regex>

#include "calibration/calibrate.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHost(host);
    StartConsole();
    ClearScreen();
    // SpeedCoef outlives a test, so it is zeroed here; the zero-total test relies on finding 0.0
    // still in place.
    SpeedCoef = 0;
  }
  // Runs the calibration to its end (or its early end).
  std::optional<ProgramEnd> Calibrate() {
    try {
      CalibrateSpeed();
    } catch (const ProgramEnd& end) {
      return end;
    }
    return std::nullopt;
  }
  std::string Row(int row) { return Screen().RowText(row); }
  // The text must fit in 80 columns, since the unsigned subtraction would wrap for a longer one.
  static std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

  HeadlessHost host;
};

TEST_F(CalibrationTest, RealTimeWaitsGiveOneAndTheReportInItsRowsAndColours) {
  host.TypeAt(0, 'x');
  ASSERT_FALSE(Calibrate());
  // Ten waits of 10 s make a total of 10,000 hundredths, and 10000 / 10000 is 1.
  EXPECT_EQ(SpeedCoef, 1.0);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Row(i), Padded("please  wait..." + std::to_string(10 - i))) << i;

  struct Expected {
    int row;
    const char* text;
    std::uint8_t colour;
  };
  const Expected rows[] = {
      {10, "", 7},
      {11, "        gg, man :)!", 1},
      {12, "", 1},
      {13, " Rerada's koef. on your PC =            1.000", 4},
      {14, "", 4},
      {15, "", 4},
      {16, " Koefficient Rerada-a = it's:", 14},
      {17, "How does your PC faster then 'PC-Duzado' =)", 15},
      {18, "", 7},
      {22, "", 7},
      {23, "Press any key to continue...", 7},
      {24, "", 7},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Row(r.row), Padded(r.text)) << r.row;
    // Rows with empty text skip the colour check, so their colours in the table are not tested.
    if (*r.text) {
      EXPECT_EQ(Screen().At(r.row, 1).attr, r.colour) << r.row;
    }
  }
  EXPECT_EQ(Screen().At(5, 0).attr, 0x07);
  // The prompt's key is taken; the cursor waits after the prompt in light grey.
  EXPECT_EQ(Screen().CursorRow(), 23);
  EXPECT_EQ(Screen().CursorColumn(), 28);
  EXPECT_EQ(Screen().Attribute(), 0x07);
  EXPECT_EQ(host.Keys().Size(), 0u);
  // The countdown lines come about ten seconds apart, the first ten seconds in.
  EXPECT_EQ(host.sleeps, std::vector<std::uint32_t>(10, 10000));
}

TEST_F(CalibrationTest, CoefficientForWaitsThatRunFastSlowOrFarTooLong) {
  struct Case {
    double scale;
    const char* field;
  };
  // Scale 0.64 makes the total 6400, and 10000 / 6400 = 1.5625. Scale 4.0 makes it 40,000, which
  // as a signed 16-bit number would be -25536 and print as -0.392.
  const Case cases[] = {
      {0.64, "     1.563"},                                              // 1.5625 rounds away from zero
      {2.0, "     0.500"},    {0.1, "    10.000"}, {4.0, "     0.250"},  // a 40,000 total stays positive
      {0.0001, " 10000.000"},                                            // one hundredth in all
  };
  for (const auto& c : cases) {
    // All cases share one host, so the screen and coefficient of the case before are cleared
    // first.
    SetUp();
    host.SetWaitScale(c.scale);
    host.TypeAt(1e9, 'x');
    ASSERT_FALSE(Calibrate()) << c.scale;
    // The number is a field of width 10 that starts at column 35 of the report line.
    EXPECT_EQ(Row(13).substr(35, 10), c.field) << c.scale;
  }
}

TEST_F(CalibrationTest, ZeroTotalEndsWithRunTimeError200AfterTheTenthLine) {
  host.SetWaitScale(0);
  auto end = Calibrate();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 200);
  EXPECT_TRUE(std::regex_match(end->error_line, std::regex("Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n")))
      << end->error_line;
  EXPECT_EQ(Row(9), Padded("please  wait...1"));
  EXPECT_EQ(Row(11), Padded(""));
  EXPECT_EQ(SpeedCoef, 0.0);
}

TEST_F(CalibrationTest, IntervalAcrossMidnightCountsItsTrueLength) {
  // Midnight falls one second into the first wait.
  host.SetTimeOfDay({23, 59, 59, 0});
  host.TypeAt(0, 'x');
  ASSERT_FALSE(Calibrate());
  EXPECT_EQ(SpeedCoef, 1.0);
  EXPECT_EQ(ClockStamp(), 99 * 100);  // 00:01:39.00
}

TEST_F(CalibrationTest, BreakDuringAWaitTakesEffectAfterThatIntervalsLine) {
  // The second wait runs from 10,000 to 20,000 ms; its line is still written before the break ends
  // the program.
  host.BreakAt(15000);  // during the second wait
  auto end = Calibrate();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 255);
  EXPECT_TRUE(end->error_line.empty());
  EXPECT_EQ(Row(1), Padded("please  wait...9"));
  EXPECT_EQ(Row(2), Padded("^C"));
  EXPECT_EQ(Screen().CursorRow(), 3);
}

TEST_F(CalibrationTest, BreakAtThePromptEndsAtOnce) {
  // The measurement is over at 100,000 ms, so this break finds the prompt waiting for a key.
  host.BreakAt(200000);
  auto end = Calibrate();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code, 255);
  EXPECT_EQ(Row(23), Padded("Press any key to continue...^C"));
}

TEST_F(CalibrationTest, KeyWithoutCharacterLeavesItsScanCodeForTheNextRead) {
  // The key reads as 0 and then 59; the prompt takes only the 0.
  host.TypeAt(0, ScanKey(59));  // F1, typed early
  ASSERT_FALSE(Calibrate());
  EXPECT_EQ(ReadChar(), 59);
}

TEST_F(CalibrationTest, TwoKeysTypedDuringTheMeasurement) {
  host.TypeAt(30000, 'q');
  host.TypeAt(31000, 'a');
  ASSERT_FALSE(Calibrate());
  EXPECT_EQ(host.NowMs(), 100000);  // the report ended as soon as the prompt was written
  EXPECT_EQ(ReadChar(), 'a');
}

}  // namespace
}  // namespace zodaruv
