/*
 * Plays single notes with PlayNote on a headless host with graphics started. While the tone sounds
 * the box is black and the frequency is echoed to the console; afterwards the tone is off and the
 * pixels are back. The fixture paints a pattern and keeps the framebuffer in before, the reference
 * for the later comparisons, and sets SpeedCoef to 1, which makes a note last 200 ms.
 */
#include <gtest/gtest.h>

#include "calibration/calibrate.h"
#include "piano/note.h"
#include "piano/piano.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/heap.h"
#include "platform/program_end.h"
#include "platform/speaker.h"

namespace zodaruv {
namespace {

constexpr int kX = 48, kY = 278;  // the "a" box

class NoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHost(host);
    StartConsole();
    InitGraphLibrary();
    std::int16_t driver = 0, mode = 0;
    InitGraph(driver, mode, DriverPath);
    // A pattern under and around the box, so a restore that is off by one shows.
    for (int y = kY - 2; y <= kY + 22; ++y)
      for (int x = kX - 2; x <= kX + 22; ++x) {
        // Colours run from 1 to 15 and never reach 0, so no pattern pixel can pass for the blanked
        // box. Neighbours differ: (48, 278) gets 1, the pixel to its right 8 and the one below 4.
        SetColor(static_cast<std::uint16_t>((x * 7 + y * 3) % 15 + 1));
        Line(x, y, x, y);
      }
    before = GraphFramebuffer();
    SpeedCoef = 1;
  }
  // This runs after a failed assertion too, so the exhausted heap never outlasts the test body.
  void TearDown() override { host.SetHeapExhausted(false); }

  // Both ends are included, so the box is 21 by 21 pixels.
  bool BoxIs(const Framebuffer& fb, std::uint8_t colour) {
    for (int y = kY; y <= kY + 20; ++y)
      for (int x = kX; x <= kX + 20; ++x)
        if (fb.At(x, y) != colour) return false;
    return true;
  }

  HeadlessHost host;
  Framebuffer before;
};

TEST_F(NoteTest, BoxIsBlackWhileTheToneSoundsAndRestoredExactlyAfter) {
  bool checked = false;
  // The hook runs inside the wait, the moment at which the box can be seen blank. The checked flag
  // limits it to the first note, as the second has another frequency and more tone changes on
  // record.
  host.on_sleep = [&](std::uint32_t ms) {
    if (checked) return;
    EXPECT_EQ(ms, 200u);
    EXPECT_TRUE(BoxIs(GraphFramebuffer(), 0));
    EXPECT_EQ(GraphFramebuffer().At(kX - 1, kY), before.At(kX - 1, kY));  // nothing outside the box
    EXPECT_EQ(GraphFramebuffer().At(kX + 21, kY + 20), before.At(kX + 21, kY + 20));
    ASSERT_EQ(host.Tones().size(), 1u);
    EXPECT_EQ(host.Tones()[0].divisor, kTimerClockHz / 19);
    checked = true;
  };
  const int column = Screen().CursorColumn();
  PlayNote(19, kX, kY);
  EXPECT_TRUE(checked);
  EXPECT_EQ(GraphFramebuffer().pixels, before.pixels);
  ASSERT_EQ(host.Tones().size(), 2u);
  // The second change is the one that turns the tone off.
  EXPECT_FALSE(host.Tones()[1].On());
  EXPECT_DOUBLE_EQ(host.Tones()[1].AtMs() - host.Tones()[0].AtMs(), 200);
  // The echo went to the hidden console and moved its cursor.
  EXPECT_EQ(Screen().RowText(0).substr(0, 4), "-19-");
  EXPECT_EQ(Screen().CursorColumn(), column + 4);
  // The echo continues on the same row, and each note brings both of its dashes, hence the double
  // dash.
  PlayNote(650, kX, kY);
  EXPECT_EQ(Screen().RowText(0).substr(0, 9), "-19--650-");
}

TEST(NoteDuration, CountFromTheCoefficient) {
  struct Case {
    double coef;
    std::uint16_t ms;
  };
  // The count is 200 times the coefficient with the fraction cut off, so 0.999 gives 199. Negative
  // results become 0, and 400, which would give 80,000, is held at the 16-bit limit of 65,535.
  const Case cases[] = {{1, 200},   {1.25, 250},  {0.999, 199}, {0, 0},
                        {-0.39, 0}, {327, 65400}, {400, 65535}, {1e9, 65535}};
  for (const auto& c : cases) EXPECT_EQ(NoteDurationMs(c.coef), c.ms) << c.coef;
}

TEST_F(NoteTest, ZeroCoefficientStillBlanksSoundsAndEchoes) {
  SpeedCoef = 0;
  PlayNote(650, kX, kY);
  // A duration of zero asks for no wait at all, yet the tone is still switched on and off.
  EXPECT_TRUE(host.sleeps.empty());
  ASSERT_EQ(host.Tones().size(), 2u);
  EXPECT_EQ(Screen().RowText(0).substr(0, 5), "-650-");
  EXPECT_EQ(GraphFramebuffer().pixels, before.pixels);
}

TEST_F(NoteTest, ManyNotesLoseNoHeapAndAlwaysRestoreTheLabel) {
  // Counted after the graphics are set up, so only blocks that the notes leave behind can change
  // it.
  const std::size_t live = host.LiveBlocks();
  SpeedCoef = 0;
  for (int i = 0; i < 10000; ++i) PlayNote(19, kX, kY);
  EXPECT_EQ(host.LiveBlocks(), live);
  EXPECT_EQ(GraphFramebuffer().pixels, before.pixels);
}

// The memory for the pixels under the box is needed before blanking, tone and echo, so a failure
// leaves screen, speaker and console as they were.
TEST_F(NoteTest, NoMemoryForTheBoxIsRunTimeError203BeforeAnythingIsTouched) {
  host.SetHeapExhausted(true);
  try {
    PlayNote(19, kX, kY);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 203);
    // Only the fixed 21 characters are compared, not the address after them.
    EXPECT_EQ(end.error_line.substr(0, 21), "Runtime error 203 at ");
  }
  EXPECT_EQ(GraphFramebuffer().pixels, before.pixels);
  EXPECT_TRUE(host.Tones().empty());
  EXPECT_EQ(Screen().CursorColumn(), 0);
}

TEST_F(NoteTest, BreakDuringANoteEndsAfterTheEchoWithToneOnAndBoxBlank) {
  host.Keys().RaiseBreak();  // pressed just before the note
  // The break is noticed at the end of the echo, and the throw leaves PlayNote before it can stop
  // the tone or restore the box.
  EXPECT_THROW(PlayNote(19, kX, kY), ProgramEnd);
  EXPECT_EQ(Screen().RowText(0).substr(0, 6), "-19-^C");
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_TRUE(host.Tones()[0].On());
  EXPECT_TRUE(BoxIs(GraphFramebuffer(), 0));
  EXPECT_TRUE(host.DisplayOpen());
}

}  // namespace
}  // namespace zodaruv
