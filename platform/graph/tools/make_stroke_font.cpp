// Converts a Hershey font in the .jhf text form (one glyph per entry: a
// 5-digit number, a 3-digit count of coordinate pairs, then the pairs as
// letters offset from 'R', " R" lifting the pen; the first pair is the
// glyph's left and right) into our stroked font file. The entries are the
// printable ASCII characters from the space on.
//
//   make_stroke_font INPUT.jhf OUTPUT CAP_PIXELS SIZE
// scales the font so that at text size SIZE its capitals are CAP_PIXELS tall.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graph/file_formats.h"
#include "platform/tools/tool_output.h"

using namespace zodaruv;
using namespace zodaruv::tools;

namespace {

struct Glyph {
  int left = 0, right = 0;
  std::vector<std::pair<int, int>> points;  // x kPenUp: pen up
};

class JhfReader {
 public:
  explicit JhfReader(std::string text) : text_(std::move(text)) {}
  bool More() {
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    return pos_ < text_.size();
  }
  // Entries do not break inside their number and count; pairs may run on
  // over line ends.
  Glyph Next() {
    if (pos_ + 8 > text_.size()) Die("truncated entry");
    const int pairs = std::atoi(text_.substr(pos_ + 5, 3).c_str());
    pos_ += 8;
    Glyph glyph;
    for (int i = 0; i < pairs; ++i) {
      const char x = Char(), y = Char();
      if (i == 0) {
        glyph.left = x - 'R';
        glyph.right = y - 'R';
      } else if (x == ' ' && y == 'R') {
        glyph.points.emplace_back(graph_files::kPenUp, 0);
      } else {
        glyph.points.emplace_back(x - 'R', y - 'R');
      }
    }
    return glyph;
  }

 private:
  char Char() {
    while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) ++pos_;
    if (pos_ >= text_.size()) Die("truncated glyph");
    return text_[pos_++];
  }
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) Die("usage: make_stroke_font INPUT.jhf OUTPUT CAP_PIXELS SIZE");
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Die(std::string("cannot read ") + argv[1]);
  JhfReader reader(std::string(std::istreambuf_iterator<char>(in), {}));
  std::vector<Glyph> glyphs;
  while (reader.More() && glyphs.size() < 95) glyphs.push_back(reader.Next());
  if (glyphs.size() != 95) Die("expected the 95 printable ASCII characters");

  // Text hangs from the highest point of any glyph, so that nothing of it
  // reaches above the y it is drawn at; the H gives the capitals' height
  // and the baseline.
  int top = 1000, cap = 1000, baseline = -1000;
  for (const Glyph& g : glyphs)
    for (auto [x, y] : g.points)
      if (x != graph_files::kPenUp) top = std::min(top, y);
  for (auto [x, y] : glyphs['H' - ' '].points)
    if (x != graph_files::kPenUp) {
      cap = std::min(cap, y);
      baseline = std::max(baseline, y);
    }
  const double cap_pixels = std::atof(argv[3]);
  const int size = std::atoi(argv[4]);
  if (top > cap || cap >= baseline || cap_pixels <= 0 || size < 1) Die("bad metrics or scale");
  const long scale = std::lround(cap_pixels / (size * (baseline - cap)) * graph_files::kScaleOne);
  if (scale < 1 || scale > 0xFFFF) Die("scale out of range");

  Bytes table, points;
  int point_count = 0;
  for (const Glyph& g : glyphs) {
    table.U16(point_count);
    table.U16(static_cast<int>(g.points.size()));
    table.U8(g.left);
    table.U8(g.right);
    for (auto [x, y] : g.points) {
      points.U8(x);
      points.U8(y);
    }
    point_count += static_cast<int>(g.points.size());
  }
  if (point_count > 0xFFFF) Die("too many points");
  Bytes out;
  out.Raw(graph_files::kFontMagic, sizeof graph_files::kFontMagic);
  out.U16(graph_files::kFontVersion);
  out.U8(' ');
  out.U8(static_cast<int>(glyphs.size()));
  out.U8(top);
  out.U8(baseline);
  out.U16(static_cast<int>(scale));
  out.U16(point_count);
  out.Raw(table.data.data(), table.data.size());
  out.Raw(points.data.data(), points.data.size());
  if (!WriteFile(argv[2], out.data)) Die(std::string("cannot write ") + argv[2]);
}
