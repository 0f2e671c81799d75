// The PC's text screen: cells of character and attribute, a cursor, and the
// BIOS teletype rules for control bytes, wrap and scroll. The terminal only
// shows what this model decides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_view.h"

namespace zodaruv {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class TextScreen {
 public:
  TextScreen(int rows, int columns);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  std::uint8_t Attribute() const { return attr_; }
  void SetAttribute(std::uint8_t attr) { attr_ = attr; }
  const Cell& At(int row, int col) const { return cells_[row * columns_ + col]; }
  // The characters of one row, trailing blanks kept.
  std::string RowText(int row) const;

  // The view that shows the screen; nullptr or hidden: nothing is shown.
  void SetView(TextView* view) { view_ = view; }
  void SetShown(bool shown) { shown_ = shown; }

  void Output(std::string_view bytes);
  void Clear();  // spaces in the current attribute, cursor top-left
  void Flush();

 private:
  void Put(std::uint8_t ch);
  void LineFeed();
  TextView* Shown() const { return shown_ ? view_ : nullptr; }

  int rows_;
  int columns_;
  int row_ = 0;
  int column_ = 0;
  std::uint8_t attr_ = 0x07;
  std::vector<Cell> cells_;
  TextView* view_ = nullptr;
  bool shown_ = true;
};

}  // namespace zodaruv
