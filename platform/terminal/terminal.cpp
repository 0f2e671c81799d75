// Placeholder until the terminal lands: plain output, no input.
#include "platform/terminal/terminal.h"
#include <cstdio>
namespace zodaruv {
namespace {
struct Plain : Terminal {
  // The same 25 rows by 80 columns that RealHost reports without a terminal and DrawTextMode
  // insists on.
  int Rows() const override { return 25; }
  int Columns() const override { return 80; }
  void Restore() override {}
  // Position and attribute are ignored, so characters reach stderr simply in the order they are
  // put.
  void PutCell(int, int, std::uint8_t ch, std::uint8_t) override { std::fputc(ch, stderr); }
  void ScrollUp(std::uint8_t) override {}
  void Clear(std::uint8_t) override {}
  void MoveCursor(int, int) override {}
  void Bell() override {}
  void Flush() override {}
};
}  // namespace
std::unique_ptr<Terminal> Terminal::Open() { return std::make_unique<Plain>(); }
}  // namespace zodaruv
