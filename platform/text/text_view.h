// Where the text console's cells are shown: a terminal, a window's text
// mode. The text screen keeps its own model of cursor, wrap and scroll and
// tells the view only the results.
#pragma once

#include <cstdint>

namespace zodaruv {

class TextView {
 public:
  virtual ~TextView() = default;
  virtual void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) = 0;
  // The whole window moves up one row; the new bottom row is blank in attr.
  virtual void ScrollUp(std::uint8_t attr) = 0;
  virtual void Clear(std::uint8_t attr) = 0;
  virtual void MoveCursor(int row, int col) = 0;
  virtual void Bell() = 0;
  // End of one console output: everything must be visible when it returns.
  virtual void Flush() = 0;
};

}  // namespace zodaruv
