/*
 * Keeps the cell model and passes each result on to the view, if one is shown. Output handles
 * control bytes itself and sends the rest through Put, which wraps into LineFeed, which scrolls at
 * the bottom row.
 */
#include "platform/text/text_screen.h"

#include <algorithm>

namespace zodaruv {

TextScreen::TextScreen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

std::string TextScreen::RowText(int row) const {
  std::string text;
  for (int col = 0; col < columns_; ++col) text.push_back(static_cast<char>(At(row, col).ch));
  return text;
}

void TextScreen::Output(std::string_view bytes) {
  for (char c : bytes) {
    switch (static_cast<std::uint8_t>(c)) {
      case '\r': column_ = 0; break;
      case '\n': LineFeed(); break;
      case '\b':
        // Moves back without erasing, and stops at the left edge.
        if (column_ > 0) --column_;
        break;
      case '\a':
        if (auto* view = Shown()) view->Bell();
        break;
      default: Put(static_cast<std::uint8_t>(c));
    }
  }
  // One move after the whole string is enough, as PutCell carries its own position.
  if (auto* view = Shown()) view->MoveCursor(row_, column_);
}

void TextScreen::Put(std::uint8_t ch) {
  cells_[row_ * columns_ + column_] = Cell{ch, attr_};
  if (auto* view = Shown()) view->PutCell(row_, column_, ch, attr_);
  // No deferred wrap: past the last column the cursor is on the next row at once.
  if (++column_ == columns_) {
    column_ = 0;
    LineFeed();
  }
}

// Leaves the column alone, so a bare '\n' goes straight down.
void TextScreen::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  // The new row takes the current attribute, not that of the text scrolled up.
  std::fill(cells_.end() - columns_, cells_.end(), Cell{' ', attr_});
  if (auto* view = Shown()) view->ScrollUp(attr_);
}

void TextScreen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr_});
  row_ = column_ = 0;
  if (auto* view = Shown()) {
    view->Clear(attr_);
    view->MoveCursor(0, 0);
  }
}

void TextScreen::Flush() {
  if (auto* view = Shown()) view->Flush();
}

}  // namespace zodaruv
