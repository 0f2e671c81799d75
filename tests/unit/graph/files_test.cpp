// Where the driver and font files are found, what happens when they are
// missing or damaged, and the error that ends a program drawing without a
// graphics screen.
#include "piano/piano.h"
#include "platform/program_end.h"
#include "platform/text/text_screen.h"
#include "tests/unit/graph/graph_fixture.h"

namespace zodaruv {
namespace {

constexpr const char* kInstruction = "Press some keys to hear sounds...like piano =)";

// The picture drawn with a text style: what tells one font from another.
Framebuffer TextDrawnWith(std::uint16_t font, std::uint16_t direction, std::uint16_t size) {
  ClearDevice();
  SetTextStyle(font, direction, size);
  SetColor(1);
  OutTextXY(50, 250, kInstruction);
  return GraphFramebuffer();
}

using FilesTest = GraphFixture;

TEST_F(FilesTest, FilesOnDriveDMatchWhateverTheCaseOfFoldersAndNames) {
  for (const char* name : {"egavga.bgi", "Trip.Chr", "litt.CHR"}) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    WriteBytes(DriveD() / "RuVizuv" / "bgi" / name, BuiltFile(upper));
  }
  ASSERT_TRUE(Open("d:\\ruvizuv\\bgi"));
  const Framebuffer fallback = TextDrawnWith(0, 0, 1);
  EXPECT_NE(TextDrawnWith(1, 0, 3).pixels, fallback.pixels);
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_NE(TextDrawnWith(2, 0, 4).pixels, fallback.pixels);
  EXPECT_EQ(GraphResult(), grOk);
}

TEST_F(FilesTest, TheKeptPathComesFirstThenTheBareNameInTheCurrentDirectory) {
  // A triplex twice as large in the current directory tells which was read.
  std::vector<std::uint8_t> large = BuiltFile("TRIP.CHR");
  const int scale = large[10] | large[11] << 8;
  large[10] = static_cast<std::uint8_t>(scale * 2 & 0xFF);
  large[11] = static_cast<std::uint8_t>(scale * 2 >> 8);
  WriteBytes(scratch_ / "trip.chr", large);
  std::vector<std::uint8_t> broken_driver = BuiltFile("EGAVGA.BGI");
  broken_driver[0] = 'X';
  WriteBytes(scratch_ / "EGAVGA.BGI", broken_driver);
  InstallOnDriveD();

  ASSERT_TRUE(Open());  // the broken driver here was never read
  const Extent from_drive = ExtentOf(TextDrawnWith(1, 0, 3), 1);
  CloseGraph();
  std::filesystem::remove(DriveD() / "RUVIZUV" / "BGI" / "TRIP.CHR");
  std::filesystem::remove(scratch_ / "EGAVGA.BGI");
  ASSERT_TRUE(Open());
  const Extent from_here = ExtentOf(TextDrawnWith(1, 0, 3), 1);
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_GT(from_here.y2 - from_here.y1, 3 * (from_drive.y2 - from_drive.y1) / 2);
}

TEST_F(FilesTest, FilesOnlyInTheCurrentDirectoryServeEveryPath) {
  for (const char* name : {"EGAVGA.BGI", "TRIP.CHR", "LITT.CHR"}) WriteBytes(scratch_ / name, BuiltFile(name));
  // No drive-d folder at all; a drive that does not exist; no path.
  for (const char* path : {"d:\\ruvizuv\\bgi", "c:\\ruvizuv\\bgi", "", "d:\\no\\such\\folder"}) {
    ASSERT_TRUE(Open(path)) << path;
    const Extent e = ExtentOf(TextDrawnWith(1, 0, 3), 1);
    EXPECT_EQ(GraphResult(), grOk) << path;
    EXPECT_GT(e.y2 - e.y1, 16) << path;  // stroked, not the 8-pixel fallback
    CloseGraph();
  }
}

TEST_F(FilesTest, TheKeptPathFollowsItsRules) {
  struct Case {
    std::string folder;  // on drive D:, where the files are put
    std::string path;    // given to InitGraph
    bool found;
  };
  const std::string long_name(69, 'l');  // "d:\ruvizuv\" and it make 80 characters
  const Case cases[] = {
      {"RUVIZUV/BGI", "d:\\ruvizuv\\bgi\\", true},
      {"RUVIZUV/BGI", "D:\\RUVIZUV\\BGI", true},
      {"RUVIZUV/BGI", "d:\\ruvizuv\\x\\..\\bgi", false},  // x does not exist
      {"RUVIZUV/BGI", "d:\\ruvizuv\\.\\bgi\\..\\bgi", true},
      {"", "d:", true},          // the drive's root, no "\" added after ":"
      {"", "d:\\..\\..", true},  // the root's parent is the root
      {"RUVIZUV/BGI", "c:\\ruvizuv\\bgi", false},
      {"RUVIZUV/BGI", "d:/ruvizuv/bgi", false},
      {"RUVIZUV/BGI", "ruvizuv\\bgi", false},  // relative to the current directory, not the drive
      {"RUVIZUV/" + long_name, "d:\\ruvizuv\\" + long_name + "tail", true},  // cut to 80
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(DriveD());
    std::filesystem::create_directories(DriveD());
    InstallOnDriveD(c.folder);
    EXPECT_EQ(Open(c.path), c.found) << c.path;
    CloseGraph();
  }
}

TEST_F(FilesTest, AMissingOrDamagedFontFallsBackQuietlyToTheBitmapFontAtSizeOne) {
  const std::vector<std::uint8_t> good = BuiltFile("TRIP.CHR");
  auto with = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> bytes;  // none: no file
  };
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<std::uint8_t> huge = good;
  huge.resize(4 << 20);
  const Case cases[] = {
      {"missing", std::nullopt},
      {"wrong magic", with(0, 'X')},
      {"newer version", with(4, 2)},
      {"truncated", truncated},
      {"trailing bytes", trailing},
      {"glyph beyond the points", with(14 + 6 * 33 + 1, 0xFF)},
      {"no characters", with(7, 0)},
      {"implausibly large", huge},
      {"empty", std::vector<std::uint8_t>{}},
  };
  for (const Case& c : cases) {
    InstallOnDriveD();
    const auto font = DriveD() / "RUVIZUV" / "BGI" / "TRIP.CHR";
    std::filesystem::remove(font);
    if (c.bytes) WriteBytes(font, *c.bytes);
    ASSERT_TRUE(Open()) << c.what;
    const std::size_t cursor = static_cast<std::size_t>(Screen().CursorColumn());
    const Framebuffer fallback = TextDrawnWith(0, 0, 1);
    EXPECT_EQ(TextDrawnWith(1, 0, 3).pixels, fallback.pixels) << c.what;
    EXPECT_NE(GraphResult(), grOk) << c.what;
    // Vertical stays vertical in the fallback.
    EXPECT_EQ(TextDrawnWith(1, 1, 3).pixels, TextDrawnWith(0, 1, 1).pixels) << c.what;
    // The other font is unaffected; nothing was written to the console.
    EXPECT_NE(TextDrawnWith(2, 0, 4).pixels, fallback.pixels) << c.what;
    EXPECT_EQ(static_cast<std::size_t>(Screen().CursorColumn()), cursor) << c.what;
    CloseGraph();
  }
  // A folder in the file's place is no file either.
  std::filesystem::remove(DriveD() / "RUVIZUV" / "BGI" / "TRIP.CHR");
  std::filesystem::create_directories(DriveD() / "RUVIZUV" / "BGI" / "TRIP.CHR");
  ASSERT_TRUE(Open());
  EXPECT_EQ(TextDrawnWith(1, 0, 3).pixels, TextDrawnWith(0, 0, 1).pixels);
}

TEST_F(FilesTest, TitleAndInstructionFitTheirPlacesInThePicture) {
  InstallOnDriveD();
  ASSERT_TRUE(Open());
  DrawPianoPicture();
  const Extent title = ExtentOf(GraphFramebuffer(), 14), text = ExtentOf(GraphFramebuffer(), 1);
  // Above the frame's top line at y 13, and tall enough to read.
  EXPECT_GE(title.y1, 1);
  EXPECT_LE(title.y2, 12);
  EXPECT_GE(title.y2 - title.y1, 8);
  // Inside the frame's right side at x 635 and above the key boxes at y 197.
  EXPECT_GE(text.x1, 50);
  EXPECT_GE(text.y1, 50);
  EXPECT_LT(text.x2, 635);
  EXPECT_LT(text.y2, 197);
  EXPECT_GE(text.y2 - text.y1, 14);
  EXPECT_GT(text.x2, 450);
}

// The error ends the program through ProgramEnd with code 1 after writing
// its line to the console in the console's colour at its cursor.
void ExpectGraphicsError(const std::function<void()>& draw) {
  SetTextColor(4);
  Write("ab");
  try {
    draw();
    ADD_FAILURE() << "drawing went on without a graphics screen";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 1);
    EXPECT_TRUE(end.error_line.empty());
  }
  EXPECT_EQ(Screen().RowText(0).substr(0, 53), "abBGI Error: Graphics not initialized (use InitGraph)");
  EXPECT_EQ(Screen().At(0, 2).attr & 0x0F, 4);
  EXPECT_EQ(Screen().CursorRow(), 1);
  EXPECT_EQ(Screen().CursorColumn(), 0);
}

TEST_F(FilesTest, NoDriverFileAnywhereMakesTheFirstDrawingEndTheProgramWithCode1) {
  std::int16_t driver = 0, mode = 0;
  InitGraph(driver, mode, "d:\\ruvizuv\\bgi");
  EXPECT_EQ(GraphResult(), grFileNotFound);
  EXPECT_FALSE(host.DisplayOpen());
  ExpectGraphicsError([] { ClearDevice(); });
}

TEST_F(FilesTest, DamagedDriverOrNoDisplayFailsInitGraphToo) {
  InstallOnDriveD();
  std::vector<std::uint8_t> no_vga = BuiltFile("EGAVGA.BGI");
  no_vga[no_vga.size() - 8] = 3;  // the last mode, VGA's 640x480, now an EGA one
  WriteBytes(DriveD() / "RUVIZUV" / "BGI" / "EGAVGA.BGI", no_vga);
  EXPECT_FALSE(Open());
  InstallOnDriveD();
  host.SetDisplayPresent(false);
  EXPECT_FALSE(Open());
  ExpectGraphicsError([] { Line(0, 0, 1, 1); });
}

TEST_F(FilesTest, EveryDrawingOperationNeedsTheGraphicsScreen) {
  const std::function<void()> operations[] = {
      [] { ClearDevice(); },
      [] { SetColor(1); },
      [] { Line(0, 0, 1, 1); },
      [] { SetTextStyle(0, 0, 1); },
      [] { OutTextXY(0, 0, "x"); },
      [] { SetFillStyle(1, 1); },
      [] { Bar(0, 0, 1, 1); },
      [] { ImageSize(0, 0, 1, 1); },
      [] {
        std::uint8_t block[16];
        GetImage(0, 0, 1, 1, block);
      },
  };
  for (const auto& operation : operations) {
    StartConsole();
    ExpectGraphicsError(operation);
  }
}

TEST_F(FilesTest, CloseGraphBringsTheConsoleBackBlankAndEndsTheGraphicsScreen) {
  InstallOnDriveD();
  Write("before");
  ASSERT_TRUE(Open());
  Write("hidden");
  EXPECT_EQ(Screen().CursorColumn(), 12);  // accepted while the window is up
  CloseGraph();
  EXPECT_FALSE(host.DisplayOpen());
  EXPECT_EQ(Screen().RowText(0), std::string(80, ' '));
  EXPECT_EQ(Screen().CursorRow(), 0);
  EXPECT_EQ(Screen().CursorColumn(), 0);
  ExpectGraphicsError([] { ClearDevice(); });
}

}  // namespace
}  // namespace zodaruv
