#include "platform/backends/web/page_text_view.h"

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "platform/text/cp437.h"

namespace zodaruv {
namespace {
constexpr int kRows = TextModePicture::kRows;
constexpr int kColumns = TextModePicture::kColumns;

// The screen's text for those who do not see the canvas: its rows, UTF-8,
// one to a line.
EM_JS(void, page_text_rows, (const char* rows), { Module.zodaruv.textRows(UTF8ToString(rows)); });
}  // namespace

PageTextView::PageTextView(PageScreen& screen) : screen_(screen), cells_(kRows * kColumns) {}

void PageTextView::SetOnScreen(bool on) {
  on_screen_ = on;
  if (on) Draw();
}

std::chrono::nanoseconds PageTextView::SinceStart() const { return std::chrono::steady_clock::now() - start_; }

double PageTextView::Tick() {
  const std::chrono::nanoseconds now = SinceStart();
  if (on_screen_ && BlinkPhaseAt(now) != drawn_phase_) Draw();
  return std::chrono::duration<double, std::milli>(NextBlinkChange(now) - now).count();
}

void PageTextView::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
  cells_[row * kColumns + col] = Cell{ch, attr};
}

void PageTextView::ScrollUp(std::uint8_t attr) {
  std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr});
}

void PageTextView::Clear(std::uint8_t attr) { std::fill(cells_.begin(), cells_.end(), Cell{' ', attr}); }

void PageTextView::MoveCursor(int row, int col) { cursor_ = TextCursor{row, col, true}; }

void PageTextView::Draw() {
  if (!on_screen_) return;
  drawn_phase_ = BlinkPhaseAt(SinceStart());
  DrawTextMode(cells_, cursor_, drawn_phase_, picture_);
  screen_.Show(picture_.pixels, TextModePicture::kWidth, TextModePicture::kHeight);
  std::string rows;
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const std::uint8_t ch = cells_[row * kColumns + col].ch;
      if (ch == 0 || ch == ' ')
        rows += ' ';
      else
        AppendCp437Glyph(ch, rows);
    }
    rows += '\n';
  }
  if (rows != shown_rows_) page_text_rows(rows.c_str());
  shown_rows_ = std::move(rows);
}

}  // namespace zodaruv
