/*
 * Carries out the graphics calls by drawing into one framebuffer that the host's display shows.
 * InitGraph checks the driver file, opens the display and creates the OpenState with the colour,
 * fill and text settings; CloseGraph discards it. The drawing, image and style calls fetch that
 * state through OpenStateOrEnd, so using them before InitGraph has succeeded ends the program.
 * Other failures are recorded in result, which GraphResult hands out and clears.
 */
#include "platform/graph/graph.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/graph/bitmap_font.h"
#include "platform/graph/data_file.h"
#include "platform/graph/dos_path.h"
#include "platform/graph/driver_file.h"
#include "platform/graph/file_formats.h"
#include "platform/graph/fill_patterns.h"
#include "platform/graph/framebuffer_draw.h"
#include "platform/graph/saved_image.h"
#include "platform/graph/stroke_font.h"
#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

constexpr std::size_t kMaxPath = 80;
constexpr std::uint8_t kVgaHi = 2;
constexpr std::uint8_t kMaxColour = 15;
constexpr std::uint16_t kMaxTextSize = 10;
constexpr std::uint16_t kStrokedFonts = 2;

struct TextStyle {
  std::uint16_t font = 0;
  bool vertical = false;
  std::uint16_t size = 1;
};

// What a successful InitGraph sets up and CloseGraph gives back.
struct OpenState {
  DriverFile driver;
  std::uint8_t colour = kMaxColour;
  std::uint8_t fill_pattern = 1;
  std::uint8_t fill_colour = kMaxColour;
  TextStyle text;
  // Index font - 1; loaded at first selection, kept until CloseGraph.
  std::array<std::unique_ptr<StrokeFont>, kStrokedFonts> fonts;
};

// The adapter's memory: it outlives the graphics mode, as video memory did.
Framebuffer framebuffer;
std::string kept_path;
// A recorded failure stays until GraphResult, InitGraphLibrary or a successful InitGraph puts grOk
// back, or a later failure replaces it. Other calls that succeed leave it alone.
std::int16_t result = grOk;
// Null while graphics is closed; this is the test for whether a mode is active.
std::unique_ptr<OpenState> open_state;

// The open graphics screen; without one the program ends with the
// library's error, as the original did.
OpenState& OpenStateOrEnd() {
  // The dereference below relies on EndProgram not returning.
  if (!open_state) {
    WriteLine("BGI Error: Graphics not initialized (use InitGraph)");
    EndProgram(1);
  }
  return *open_state;
}

// Makes the path ready for a file name to be appended directly: "C:\BGI" gains a backslash, while
// "C:" and an empty path stay as they are. The cut to 80 characters comes first, so the result can
// be 81 long.
std::string KeepPath(std::string_view path) {
  std::string kept(path.substr(0, kMaxPath));
  if (!kept.empty() && kept.back() != ':' && kept.back() != '\\') kept += '\\';
  return kept;
}

// The kept path and the name first, then the bare name in the current
// directory; a file that is there but unreadable counts as missing.
std::optional<std::vector<std::uint8_t>> LoadLibraryFile(std::string_view name) {
  std::vector<std::string> tries{kept_path + std::string(name)};
  // With an empty kept path the first try is already the bare name.
  if (!kept_path.empty()) tries.emplace_back(name);
  const auto drive_d = TheHost().DriveD();
  for (const std::string& dos_name : tries)
    if (const auto host_path = FindDosFile(dos_name, drive_d))
      if (auto bytes = ReadDataFile(*host_path, graph_files::kMaxFileBytes)) return bytes;
  return std::nullopt;
}

// The caller's driver variable receives the negative code too, while mode is left alone. It must
// be set again before a retry, since InitGraph rejects such a value as an invalid driver.
void Fail(std::int16_t& driver, GraphResultCode code) {
  result = code;
  driver = code;
}

// font must be 1 or 2, which SetTextStyle checks beforehand; it is used as an index here. On
// failure the reason goes into result and the caller gets null.
std::unique_ptr<StrokeFont> LoadStrokeFont(std::uint16_t font) {
  static constexpr std::string_view kFileNames[kStrokedFonts] = {"TRIP.CHR", "LITT.CHR"};
  const auto bytes = LoadLibraryFile(kFileNames[font - 1]);
  if (!bytes) {
    result = grFontNotFound;
    return nullptr;
  }
  auto parsed = ParseStrokeFont(*bytes);
  if (!parsed) {
    result = grInvalidFont;
    return nullptr;
  }
  return std::make_unique<StrokeFont>(std::move(*parsed));
}

}  // namespace

void InitGraphLibrary() {
  open_state.reset();
  kept_path.clear();
  result = grOk;
}

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path) {
  using namespace graph_files;
  Host& host = TheHost();
  // Entering the mode again starts from scratch.
  if (open_state) {
    // The old display has to go before OpenDisplay is called again. If a later step fails,
    // graphics stays closed rather than returning to the earlier screen.
    host.CloseDisplay();
    open_state.reset();
  }
  kept_path = KeepPath(path);
  // Driver 0 asks for detection, and the choice is written back into both of the caller's
  // variables. Any other request must name exactly the VGA adapter and its mode 2.
  if (driver == 0) {
    if (!host.DetectDisplay()) return Fail(driver, grNotDetected);
    driver = kAdapterVga;
    mode = kVgaHi;
  } else if (driver != kAdapterVga || mode != kVgaHi) {
    // The framebuffer is the VGA's 640x480; no other adapter or mode exists here.
    return Fail(driver, grInvalidDriver);
  }
  const auto bytes = LoadLibraryFile("EGAVGA.BGI");
  if (!bytes) return Fail(driver, grFileNotFound);
  auto parsed = ParseDriverFile(*bytes);
  // vga stays null when the file does not parse, so the condition below tests both before reading
  // the mode's size.
  const DriverMode* vga = parsed ? parsed->Find(kAdapterVga, kVgaHi) : nullptr;
  if (!parsed || parsed->family != "EGAVGA" || !vga || vga->width != Framebuffer::kWidth ||
      vga->height != Framebuffer::kHeight || vga->colours != 16)
    return Fail(driver, grInvalidDriver);

  // Built aside and stored in open_state after OpenDisplay succeeds, so a failure leaves the
  // library closed. The framebuffer is cleared beforehand so that the display opens on a blank
  // picture.
  auto state = std::make_unique<OpenState>();
  state->driver = std::move(*parsed);
  FillScreen(framebuffer, 0);
  if (!host.OpenDisplay(framebuffer)) return Fail(driver, grNotDetected);
  open_state = std::move(state);
  HideConsole();
  result = grOk;
}

void CloseGraph() {
  // A repeated call does nothing, so the console is not blanked a second time.
  if (!open_state) return;
  TheHost().CloseDisplay();
  open_state.reset();
  ShowBlankConsole();
}

void ClearDevice() {
  OpenStateOrEnd();
  FillScreen(framebuffer, 0);
}

// Only the low four bits count: 17 selects colour 1.
void SetColor(std::uint16_t colour) { OpenStateOrEnd().colour = static_cast<std::uint8_t>(colour & kMaxColour); }

void Line(int x1, int y1, int x2, int y2) { DrawLine(framebuffer, x1, y1, x2, y2, OpenStateOrEnd().colour); }

void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t size) {
  OpenState& state = OpenStateOrEnd();
  const bool vertical = direction != 0;
  // Size 0 becomes 1 and 25 becomes 10.
  const std::uint16_t clamped = size < 1 ? 1 : size > kMaxTextSize ? kMaxTextSize : size;
  if (font == 0) {
    state.text = {0, vertical, clamped};
    return;
  }
  if (font > kStrokedFonts) {
    result = grInvalidFontNum;
    state.text = {0, vertical, 1};
    return;
  }
  // A failed load leaves the slot null, so selecting the font again retries the file. Falling back
  // to font 0 keeps the rule OutTextXY depends on: a nonzero text.font has its font loaded.
  auto& loaded = state.fonts[font - 1];
  if (!loaded) loaded = LoadStrokeFont(font);
  state.text = loaded ? TextStyle{font, vertical, clamped} : TextStyle{0, vertical, 1};
}

void OutTextXY(int x, int y, std::string_view text) {
  OpenState& state = OpenStateOrEnd();
  const TextFrame at{x, y, state.text.vertical};
  if (state.text.font == 0)
    DrawBitmapText(framebuffer, at, text, state.text.size, state.colour);
  else
    DrawStrokeText(framebuffer, *state.fonts[state.text.font - 1], at, text, state.text.size, state.colour);
}

std::uint16_t ImageSize(int x1, int y1, int x2, int y2) {
  OpenStateOrEnd();
  // The size must fit 16 bits. At the full width of 640, 204 rows take 6 + 4 * 204 * 80 = 65286
  // bytes and fit, while 205 rows take 65606 and give 0 with grError.
  const std::size_t bytes = SavedImageBytes(x1, y1, x2, y2);
  if (bytes > 0xFFFF) {
    result = grError;
    return 0;
  }
  return static_cast<std::uint16_t>(bytes);
}

// No buffer length is passed: bitmap must have room for the byte count SavedImageBytes gives for
// the same corners.
void GetImage(int x1, int y1, int x2, int y2, void* bitmap) {
  OpenStateOrEnd();
  SaveImage(framebuffer, x1, y1, x2, y2, static_cast<std::uint8_t*>(bitmap));
}

void PutImage(int x, int y, const void* bitmap, std::uint16_t mode) {
  OpenStateOrEnd();
  // Checked before the cast, so that RestoreImage receives one of the five PutMode values.
  if (mode > static_cast<std::uint16_t>(PutMode::kNot)) {
    result = grError;
    return;
  }
  RestoreImage(framebuffer, x, y, static_cast<const std::uint8_t*>(bitmap), static_cast<PutMode>(mode));
}

void SetFillStyle(std::uint16_t pattern, std::uint16_t colour) {
  OpenState& state = OpenStateOrEnd();
  // An invalid pattern changes neither pattern nor colour, which keeps fill_pattern a valid index
  // for Bar.
  if (pattern >= kFillPatterns.size()) {
    result = grError;
    return;
  }
  state.fill_pattern = static_cast<std::uint8_t>(pattern);
  state.fill_colour = static_cast<std::uint8_t>(colour & kMaxColour);
}

void Bar(int x1, int y1, int x2, int y2) {
  const OpenState& state = OpenStateOrEnd();
  FillBar(framebuffer, x1, y1, x2, y2, kFillPatterns[state.fill_pattern], state.fill_colour, 0);
}

std::int16_t GraphResult() {
  // Reading clears the code, so a second call in a row returns grOk.
  const std::int16_t code = result;
  result = grOk;
  return code;
}

const Framebuffer& GraphFramebuffer() { return framebuffer; }

}  // namespace zodaruv
