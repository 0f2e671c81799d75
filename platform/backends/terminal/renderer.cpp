#include "platform/backends/terminal/renderer.h"

#include <string_view>

#include "platform/palette.h"
#include "platform/text/cp437.h"

namespace zodaruv {
namespace {

// The ANSI colour of the same name for each EGA colour (brown is ANSI's
// yellow); on VGA-derived palettes such as the Linux console's they are the
// very same colours. Bright ones (8-15) use the 90-97 forms.
constexpr int kAnsiOfEga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendRgb(std::string& out, const Rgb& c) {
  out += std::to_string(c.r);
  out += ';';
  out += std::to_string(c.g);
  out += ';';
  out += std::to_string(c.b);
}

}  // namespace

ColourDepth ColourDepthFrom(const char* colorterm) {
  if (colorterm == nullptr) return ColourDepth::kAnsi16;
  const std::string_view value = colorterm;
  return value == "truecolor" || value == "24bit" ? ColourDepth::kTrueColour : ColourDepth::kAnsi16;
}

std::string ColourSequence(std::uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (depth == ColourDepth::kTrueColour) {
    out += "38;2;";
    AppendRgb(out, kEgaPalette[static_cast<std::size_t>(fg)]);
    out += ";48;2;";
    AppendRgb(out, kEgaPalette[static_cast<std::size_t>(bg)]);
  } else {
    out += std::to_string((fg < 8 ? 30 : 90) + kAnsiOfEga[fg & 7]);
    out += ';';
    out += std::to_string(40 + kAnsiOfEga[bg]);
  }
  out += 'm';
  return out;
}

Renderer::Renderer(int rows, int columns, ColourDepth depth)
    : rows_(rows), columns_(columns), depth_(depth), cells_(static_cast<std::size_t>(rows * columns)) {}

void Renderer::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  CellAt(row, col) = Cell{ch, attr};
  Draw(row, col, CellAt(row, col));
}

void Renderer::ScrollUp(std::uint8_t attr) {
  cells_.erase(cells_.begin(), cells_.begin() + columns_);
  cells_.resize(static_cast<std::size_t>(rows_ * columns_), Cell{' ', attr});
  // A line feed on the bottom row scrolls the whole screen on every terminal;
  // the new row is then written out in attr's background rather than trusting
  // the terminal to erase it in the current colour.
  GoTo(rows_ - 1, 0);
  out_ += '\n';
  at_.reset();
  BlankRow(rows_ - 1, attr);
}

void Renderer::Clear(std::uint8_t attr) {
  for (Cell& cell : cells_) cell = Cell{' ', attr};
  for (int row = 0; row < rows_; ++row) BlankRow(row, attr);
}

void Renderer::MoveCursor(int row, int col) { cursor_ = {row, col}; }

void Renderer::Bell() { out_ += '\a'; }

void Renderer::Begin() {
  at_.reset();
  colour_.reset();
  // Full-screen scroll region, so a line feed on the bottom row scrolls it all.
  out_ += "\x1b[r\x1b[?7l\x1b[?25h";
}

void Renderer::End() {
  PlaceCursor();
  out_ += "\x1b[0m\x1b[?7h\x1b[?25h";
  colour_.reset();
}

void Renderer::Repaint() {
  at_.reset();
  colour_.reset();
  for (int row = 0; row < rows_; ++row)
    for (int col = 0; col < columns_; ++col) Draw(row, col, At(row, col));
}

std::string Renderer::TakeOutput() {
  PlaceCursor();
  std::string out;
  out.swap(out_);
  return out;
}

void Renderer::Draw(int row, int col, const Cell& cell) {
  GoTo(row, col);
  SetColour(cell.attr);
  if (cell.ch >= 32 && cell.ch <= 126)
    out_.push_back(static_cast<char>(cell.ch));
  else
    AppendCp437Glyph(cell.ch, out_);
  // Past the last column the terminal's cursor is wherever its own wrap rule
  // puts it; the next cell is placed explicitly.
  if (col + 1 < columns_)
    at_ = std::pair{row, col + 1};
  else
    at_.reset();
}

void Renderer::BlankRow(int row, std::uint8_t attr) {
  GoTo(row, 0);
  SetColour(attr);
  out_.append(static_cast<std::size_t>(columns_), ' ');
  at_.reset();
}

void Renderer::SetColour(std::uint8_t attr) {
  attr &= 0x7F;
  if (colour_ == attr) return;
  out_ += ColourSequence(attr, depth_);
  colour_ = attr;
}

void Renderer::GoTo(int row, int col) {
  if (at_ == std::pair{row, col}) return;
  out_ += "\x1b[";
  out_ += std::to_string(row + 1);
  out_ += ';';
  out_ += std::to_string(col + 1);
  out_ += 'H';
  at_ = std::pair{row, col};
}

void Renderer::PlaceCursor() { GoTo(cursor_.first, cursor_.second); }

}  // namespace zodaruv
