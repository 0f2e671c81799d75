// Where a point of a text lands: u runs along the text, v down from its
// top. Horizontal text reads left to right from (x, y); vertical text is
// turned a quarter left and reads upwards from (x, y), its top to the left.
#pragma once

namespace zodaruv {

struct TextFrame {
  int x = 0;
  int y = 0;
  bool vertical = false;

  int ScreenX(int u, int v) const { return vertical ? x + v : x + u; }
  int ScreenY(int u, int v) const { return vertical ? y - u : y + v; }
};

}  // namespace zodaruv
