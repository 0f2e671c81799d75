// The console in the PC's text mode on the page's canvas: keeps the cells
// and the cursor, and draws them whenever an output ends or the blink
// changes while text mode is on the screen.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/backends/web/page_screen.h"
#include "platform/text/text_mode.h"
#include "platform/text/text_view.h"

namespace zodaruv {

class PageTextView : public TextView {
 public:
  explicit PageTextView(PageScreen& screen);

  // While off, the canvas shows the graphics screen and nothing is drawn.
  void SetOnScreen(bool on);
  // Draws if the blink has changed; returns ms until it next changes.
  double Tick();

  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) override;
  void ScrollUp(std::uint8_t attr) override;
  void Clear(std::uint8_t attr) override;
  void MoveCursor(int row, int col) override;
  void Bell() override {}
  void Flush() override { Draw(); }

 private:
  void Draw();
  std::chrono::nanoseconds SinceStart() const;

  PageScreen& screen_;
  std::vector<Cell> cells_;
  TextCursor cursor_;
  bool on_screen_ = true;
  BlinkPhase drawn_phase_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  TextModePicture picture_;
  std::string shown_rows_;  // the page's text of the screen
};

}  // namespace zodaruv
