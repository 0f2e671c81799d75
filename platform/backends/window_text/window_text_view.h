// The text console in the SDL window: the PC's colour text mode with its
// blinking cursor, shown through the same window as the graphics screen.
#pragma once

#include <chrono>
#include <vector>

#include "platform/backends/sdl_window/sdl_window.h"
#include "platform/backends/sdl_window/window_picture.h"
#include "platform/text/text_mode.h"
#include "platform/text/text_view.h"

namespace zodaruv {

class WindowTextView : public TextView, public WindowPicture {
 public:
  // The blinks count from now, as they did from the mode set.
  explicit WindowTextView(SdlWindow& window);

  // TextView: the cells change at once, the window at Flush.
  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) override;
  void ScrollUp(std::uint8_t attr) override;
  void Clear(std::uint8_t attr) override;
  void MoveCursor(int row, int col) override;
  // The PC beeped through its speaker; the window has no sound of its own.
  void Bell() override {}
  void Flush() override { window_.Present(); }

  // WindowPicture: the text mode as it stands at a moment of its blinks.
  int Width() const override { return TextModePicture::kWidth; }
  int Height() const override { return TextModePicture::kHeight; }
  const std::uint8_t* DotsAt(TimePoint now) override;
  std::optional<TimePoint> NextChange(TimePoint now) const override;

  static constexpr int kRows = TextModePicture::kRows;
  static constexpr int kColumns = TextModePicture::kColumns;

 private:
  Cell& At(int row, int col) { return cells_[static_cast<std::size_t>(row * kColumns + col)]; }

  SdlWindow& window_;
  const TimePoint start_;
  std::vector<Cell> cells_;
  TextCursor cursor_;
  TextModePicture picture_;
  // The picture is drawn again only when a cell, the cursor or the phase changed.
  bool dirty_ = true;
  BlinkPhase drawn_phase_;
};

}  // namespace zodaruv
