/*
 * Keeps a grid of character cells and a cursor that the TextView calls change, and turns them into
 * a picture only when DotsAt is asked for one. A change just sets dirty_, so many changes between
 * two draws cost one redraw, and NextChange gives the time of the next blink.
 */
#include "platform/backends/window_text/window_text_view.h"

#include <algorithm>

namespace zodaruv {

WindowTextView::WindowTextView(SdlWindow& window)
    : window_(window),
      start_(std::chrono::steady_clock::now()),
      cells_(static_cast<std::size_t>(kRows * kColumns), Cell{' ', 0x07}) {}

void WindowTextView::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return;
  At(row, col) = Cell{ch, attr};
  dirty_ = true;
}

void WindowTextView::ScrollUp(std::uint8_t attr) {
  // The target begins before the source, so this forward move may overlap itself.
  std::move(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr});
  dirty_ = true;
}

void WindowTextView::Clear(std::uint8_t attr) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
  dirty_ = true;
}

void WindowTextView::MoveCursor(int row, int col) {
  if (cursor_.row == row && cursor_.column == col) return;
  cursor_.row = row;
  cursor_.column = col;
  dirty_ = true;
}

const std::uint8_t* WindowTextView::DotsAt(TimePoint now) {
  const BlinkPhase phase = BlinkPhaseAt(now - start_);
  // dirty_ starts true, so the first call draws without comparing drawn_phase_, which has no drawn
  // picture behind it yet.
  if (dirty_ || phase != drawn_phase_) {
    DrawTextMode(cells_, cursor_, phase, picture_);
    drawn_phase_ = phase;
    dirty_ = false;
  }
  return picture_.pixels.data();
}

std::optional<WindowPicture::TimePoint> WindowTextView::NextChange(TimePoint now) const {
  return start_ + NextBlinkChange(now - start_);
}

}  // namespace zodaruv
