/*
 * Runs the whole program on a headless host, from the calibration and its report through the piano
 * to the credits or an early end. RunProgram returns only when the program is over, so keys,
 * breaks and host settings are scripted before the call. The outcome is read from the returned
 * ProgramEnd, the host's record of tones, the console and the framebuffer. Since the calibration
 * comes first, a test that wants the piano must also supply the key that ends the report.
 */
#include <gtest/gtest.h>

#include "app/program.h"
#include "piano/key_map.h"
#include "platform/backends/headless/headless_host.h"
#include "platform/console.h"
#include "platform/graph/bitmap_font.h"
#include "platform/graph/graph.h"
#include "platform/keys/pc_keys.h"
#include "platform/speaker.h"

namespace zodaruv {
namespace {

// Ten waits of 10,000 ms at the normal wait scale. The first key typed from here on ends the
// report, and those after it go to the piano.
constexpr double kReport = 100000;  // the calibration's prompt, on the virtual clock

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

class ProgramTest : public ::testing::Test {
 protected:
  // The frequencies of the notes played, in order.
  std::vector<int> Notes() {
    std::vector<int> hz;
    // The record holds the stops as well as the starts; only the starts count as notes. Adding 0.5
    // rounds to the nearest whole hertz, so a frequency slightly off the table's value still
    // compares equal.
    for (const ToneChange& t : host.Tones())
      if (t.On()) hz.push_back(static_cast<int>(t.Frequency() + 0.5));
    return hz;
  }
  HeadlessHost host;
};

TEST_F(ProgramTest, EscAsTheFirstKeyLeadsToTheCreditsAndExitCodeZero) {
  host.TypeAt(kReport, 'x');
  // Both keys are due together: the report takes the x, and Esc is the first key the piano reads.
  host.TypeAt(kReport, kEscChar);
  const ProgramEnd end = RunProgram(host);
  EXPECT_EQ(end.code, 0);
  EXPECT_TRUE(end.error_line.empty());
  EXPECT_TRUE(host.Tones().empty());
  EXPECT_FALSE(host.DisplayOpen());
  for (int row = 0; row < 22; ++row) EXPECT_EQ(Screen().RowText(row), Padded("")) << row;
  EXPECT_EQ(Screen().RowText(22), Padded(std::string(52, ' ') + "03-08-24-21-52"));
  EXPECT_EQ(Screen().RowText(23), Padded(" For lamers. By lamers."));
  EXPECT_EQ(Screen().RowText(24), Padded(""));
  EXPECT_EQ(Screen().At(22, 52).attr, 0x07);
  EXPECT_EQ(Screen().CursorRow(), 23);
  // The last credit line is 23 characters long and no line end follows it.
  EXPECT_EQ(Screen().CursorColumn(), 23);
}

TEST_F(ProgramTest, KeysPlayInOrderAndKeysWithoutCharactersPlayTheirScanCodes) {
  host.TypeAt(kReport, ScanKey(59));  // F1 ends the report with its 0; 59 is ";"
  // The keys come 10 ms apart while a note lasts 200 ms, so most of them wait in the key buffer.
  // This is what tests that the order is kept.
  host.TypeAt(kReport + 10, 'a');
  host.TypeAt(kReport + 20, 'A');           // no entry
  host.TypeAt(kReport + 30, ScanKey(44));   // Alt+Z: ","
  host.TypeAt(kReport + 40, ScanKey(104));  // Alt+F1: "h"
  host.TypeAt(kReport + 50, ']');
  host.TypeAt(kReport + 60, kEscChar);
  host.TypeAt(kReport + 70, 'q');  // after Esc: left waiting
  const ProgramEnd end = RunProgram(host);
  EXPECT_EQ(end.code, 0);
  // The tones of ";", "a", ",", "h" and "]"; the 'A' leaves no trace.
  EXPECT_EQ(Notes(), (std::vector<int>{595, 19, 95, 339, 260}));
  // Each note lasts its full 200 ms; none overlaps the next.
  const auto& tones = host.Tones();
  // Starts have even indexes and stops odd ones, so each pair is one note.
  for (std::size_t i = 0; i + 1 < tones.size(); i += 2) EXPECT_DOUBLE_EQ(tones[i + 1].AtMs() - tones[i].AtMs(), 200);
  // The q typed after Esc is still in the buffer.
  EXPECT_EQ(host.Keys().Size(), 1u);
}

TEST_F(ProgramTest, ThePictureAsTheFirstNotePlays) {
  host.TypeAt(kReport, 'x');
  host.TypeAt(kReport, 'a');
  host.TypeAt(kReport, kEscChar);
  Framebuffer picture;
  // Each sleep overwrites the copy, the calibration's ten included, so what remains is the last
  // one, taken while the note sounds and its box is black.
  host.on_sleep = [&](std::uint32_t) { picture = GraphFramebuffer(); };
  ASSERT_EQ(RunProgram(host).code, 0);

  // The frame: light grey, one pixel wide, corners included.
  for (auto [x, y] : {std::pair{5, 13}, {635, 13}, {635, 475}, {5, 475}, {320, 13}, {5, 200}, {635, 300}, {320, 475}})
    EXPECT_EQ(picture.At(x, y), 7) << x << "," << y;
  for (auto [x, y] : {std::pair{4, 13}, {5, 12}, {636, 13}, {635, 476}, {6, 14}, {320, 14}})
    EXPECT_EQ(picture.At(x, y), 0) << x << "," << y;

  // Title, instruction and labels: each colour only where its text belongs.
  struct Area {
    std::uint8_t colour;
    int x1, y1, x2, y2;
  };
  // Title in 14, instruction in 1 and labels in 2, each with the rectangle its pixels must stay
  // in.
  const Area areas[] = {{14, 310, 1, 634, 12}, {1, 50, 50, 634, 196}, {2, 30, 200, 634, 375}};
  for (const Area& a : areas) {
    int inside = 0, outside = 0;
    for (int y = 0; y < Framebuffer::kHeight; ++y)
      for (int x = 0; x < Framebuffer::kWidth; ++x)
        if (picture.At(x, y) == a.colour) ++((x >= a.x1 && x <= a.x2 && y >= a.y1 && y <= a.y2) ? inside : outside);
    // The lower bound catches text that is missing altogether, which the outside count alone would
    // let through.
    EXPECT_GT(inside, 50) << int(a.colour);
    EXPECT_EQ(outside, 0) << int(a.colour);
  }

  // Labels at size 2: the k-th of a row 48k pixels right of its x, each the
  // font's glyph doubled, in green; blanks between them. The "a" box, black
  // while its note plays, hides the "A".
  auto in_a_box = [](int x, int y) { return x >= 48 && x <= 68 && y >= 278 && y <= 298; };
  const KeyLabelRow rows[] = {
      {30, 200, "Q  W  E  R  T  Y  U  I  O  P  [  ]"},
      {50, 280, "A  S  D  F  G  H  J  K  L  ;  '"},
      {80, 360, "Z  X  C  V  B  N  M  ,  .  /"},
  };
  for (const KeyLabelRow& row : rows)
    for (std::size_t k = 0; k < row.text.size(); k += 3) {
      const auto& glyph = kBitmapFontGlyphs[static_cast<std::uint8_t>(row.text[k])];
      // A character cell is 16 pixels wide at size 2 and a label starts every third character: the
      // "E" has k = 6 and begins at 30 + 96 = 126.
      const int x = row.x + static_cast<int>(k) * 16;
      int wrong = 0, gap = 0;
      for (int dy = 0; dy < 16; ++dy) {
        for (int dx = 0; dx < 16; ++dx) {
          // Halving dx and dy maps the doubled picture back to the 8 by 8 glyph, whose highest bit
          // is the leftmost pixel: dx = 5 reads bit 5. A set bit times 2 gives green, colour 2.
          const std::uint8_t want = in_a_box(x + dx, row.y + dy) ? 0 : ((glyph[dy / 2] >> (7 - dx / 2)) & 1) * 2;
          wrong += picture.At(x + dx, row.y + dy) != want;
        }
        // The two blank cells after a label must be black; the last label of a row has none after
        // it and is left out.
        for (int dx = 16; dx < 48 && k + 1 < row.text.size(); ++dx) gap += picture.At(x + dx, row.y + dy) != 0;
      }
      EXPECT_EQ(wrong, 0) << row.text[k];
      EXPECT_EQ(gap, 0) << row.text[k];
    }
  for (int y = 278; y <= 298; ++y)
    for (int x = 48; x <= 68; ++x) ASSERT_EQ(picture.At(x, y), 0);
}

TEST_F(ProgramTest, NoDisplayEndsWithTheGraphicsErrorAndExitCodeOne) {
  host.SetDisplayPresent(false);
  // The calibration does not need the display, so its report still has to be answered before the
  // graphics fail.
  host.TypeAt(kReport, 'x');
  const ProgramEnd end = RunProgram(host);
  EXPECT_EQ(end.code, 1);
  // The message goes to the console and not into error_line, which stays empty.
  EXPECT_TRUE(end.error_line.empty());
  EXPECT_EQ(Screen().RowText(0), Padded("BGI Error: Graphics not initialized (use InitGraph)"));
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_EQ(Screen().RowText(22), Padded(""));
}

TEST_F(ProgramTest, BreakWhileThePianoWaitsEndsAtOnceWithTheWindowOpen) {
  host.TypeAt(kReport, 'x');
  // No key follows the x, so the piano has been waiting for 5 s when the break comes.
  host.BreakAt(kReport + 5000);
  const ProgramEnd end = RunProgram(host);
  EXPECT_EQ(end.code, 255);
  EXPECT_TRUE(host.DisplayOpen());
  EXPECT_EQ(Screen().RowText(22), Padded(""));  // no credits
}

TEST_F(ProgramTest, ZeroTotalNeverReachesThePiano) {
  host.SetWaitScale(0);
  const ProgramEnd end = RunProgram(host);
  EXPECT_EQ(end.code, 200);
  EXPECT_FALSE(end.error_line.empty());
  // Nothing was ever shown on the display, so the program ended before the graphics began.
  EXPECT_EQ(host.Presents(), 0);
}

}  // namespace
}  // namespace zodaruv
