// Our graphics library: the operations the piano calls, under their own
// names, drawing into a 640x480 16-colour framebuffer shown by TheHost().
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/graph/framebuffer.h"

namespace zodaruv {

// Result codes the library records; the program never reads them.
enum GraphResultCode : std::int16_t {
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grFontNotFound = -8,
  grNoFontMem = -9,
  grInvalidFont = -11,
  grIOerror = -12,
  grInvalidFontNum = -13,
  grError = -14,
};

// Prepares the library at program start: nothing is drawn, no mode entered.
void InitGraphLibrary();

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view path);
void ClearDevice();
void SetColor(std::uint16_t colour);
void Line(int x1, int y1, int x2, int y2);
void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t size);
void OutTextXY(int x, int y, std::string_view text);
void CloseGraph();
std::uint16_t ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, void* bitmap);
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
void Bar(int x1, int y1, int x2, int y2);
void PutImage(int x, int y, const void* bitmap, std::uint16_t mode);
std::int16_t GraphResult();

// The picture as drawn so far, for tests and the display.
const Framebuffer& GraphFramebuffer();

}  // namespace zodaruv
