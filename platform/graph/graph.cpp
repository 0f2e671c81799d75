// Placeholder until the library lands.
#include "platform/graph/graph.h"
namespace zodaruv {
namespace { Framebuffer fb; }
void InitGraphLibrary() {}
void InitGraph(std::int16_t&, std::int16_t&, std::string_view) {}
void ClearDevice() {}
void SetColor(std::uint16_t) {}
void Line(int, int, int, int) {}
void SetTextStyle(std::uint16_t, std::uint16_t, std::uint16_t) {}
void OutTextXY(int, int, std::string_view) {}
void CloseGraph() {}
std::uint16_t ImageSize(int, int, int, int) { return 258; }
void GetImage(int, int, int, int, void*) {}
void SetFillStyle(std::uint16_t, std::uint16_t) {}
void Bar(int, int, int, int) {}
void PutImage(int, int, const void*, std::uint16_t) {}
std::int16_t GraphResult() { return 0; }
const Framebuffer& GraphFramebuffer() { return fb; }
}  // namespace zodaruv
