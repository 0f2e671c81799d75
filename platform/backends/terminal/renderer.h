// The console's cells as terminal output: escape sequences for position and
// colour, the PC's glyphs in UTF-8, and a shadow copy of every cell so that
// the whole screen can be drawn again. Pure: it only builds bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/text_screen.h"

namespace zodaruv {

enum class ColourDepth { kAnsi16, kTrueColour };

// From the COLORTERM variable (nullptr when unset).
ColourDepth ColourDepthFrom(const char* colorterm);

// The SGR sequence that selects attr's foreground and background; blink
// (bit 7) is not shown.
std::string ColourSequence(std::uint8_t attr, ColourDepth depth);

class Renderer {
 public:
  Renderer(int rows, int columns, ColourDepth depth);

  void PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void ScrollUp(std::uint8_t attr);
  void Clear(std::uint8_t attr);
  void MoveCursor(int row, int col);
  void Bell();

  // The terminal taken over: autowrap off, cursor shown, Alt keys sent as
  // Esc and the key. Nothing it showed before is assumed. Again before End
  // (continued after a stop from outside) it sets the modes once more.
  void Begin();
  // The terminal given back: cursor where the console's is, then
  // RestoreSequence(). The cells stay on the screen.
  void End();
  // What End gives back besides the cursor's place (colours reset, autowrap
  // on, cursor shown, the Alt keys' modes as they were): also what an end no
  // code sees, a crash, writes; so every mode Begin sets is undone here.
  static std::string_view RestoreSequence();
  // Every cell drawn again from the shadow copy, then the cursor.
  void Repaint();

  // The bytes built since the last call, ending with the cursor in place.
  std::string TakeOutput();

  const Cell& At(int row, int col) const { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }

 private:
  void Draw(int row, int col, const Cell& cell);
  void BlankRow(int row, std::uint8_t attr);
  void SetColour(std::uint8_t attr);
  void GoTo(int row, int col);
  void PlaceCursor();
  Cell& CellAt(int row, int col) { return cells_[static_cast<std::size_t>(row * columns_ + col)]; }

  int rows_;
  int columns_;
  ColourDepth depth_;
  std::vector<Cell> cells_;
  std::string out_;
  // Where the terminal's cursor is and which colours it writes with, when
  // known; unknown forces an explicit move or colour.
  std::optional<std::pair<int, int>> at_;
  std::optional<std::uint8_t> colour_;
  std::pair<int, int> cursor_{0, 0};
  // Begin came last, not End: the user's modes are saved in the terminal.
  bool taken_ = false;
};

}  // namespace zodaruv
