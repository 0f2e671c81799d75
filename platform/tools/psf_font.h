// Reads a PSF console font (version 1 or 2, already uncompressed) for the
// build's font converters: its glyph bitmaps and, where the font has a
// Unicode table, which glyph shows each code point.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/tools/tool_output.h"

namespace zodaruv::tools {

struct PsfFont {
  int width = 0;
  int height = 0;
  std::size_t glyph_bytes = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  bool has_table = false;
  // The first glyph listed for each code point; sequences are left out.
  std::map<std::uint32_t, std::size_t> glyph_of;
};

namespace psf_detail {

inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Decodes one UTF-8 sequence of a PSF2 table entry.
inline std::uint32_t Utf8(const std::vector<std::uint8_t>& b, std::size_t& at) {
  const std::uint8_t lead = b[at++];
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  std::uint32_t cp = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
  while (more-- > 0 && at < b.size()) cp = cp << 6 | (b[at++] & 0x3F);
  return cp;
}

}  // namespace psf_detail

inline PsfFont ReadPsf(const std::string& path) {
  using psf_detail::U32;
  std::ifstream in(path, std::ios::binary);
  if (!in) Die("cannot read " + path);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};

  PsfFont font;
  std::size_t glyphs_at, glyph_count;
  bool psf2 = false;
  if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
    glyphs_at = 4;
    glyph_count = b[2] & 1 ? 512 : 256;
    font.glyph_bytes = b[3];
    font.has_table = b[2] & 0x06;
    font.width = 8;
    font.height = b[3];
  } else if (b.size() >= 32 && U32(b, 0) == 0x864AB572u) {
    psf2 = true;
    glyphs_at = U32(b, 8);
    font.has_table = U32(b, 12) & 1;
    glyph_count = U32(b, 16);
    font.glyph_bytes = U32(b, 20);
    font.height = static_cast<int>(U32(b, 24));
    font.width = static_cast<int>(U32(b, 28));
  } else {
    Die(path + ": not a PSF font");
  }
  if (glyphs_at + glyph_count * font.glyph_bytes > b.size()) Die(path + ": truncated font");
  for (std::size_t g = 0; g < glyph_count; ++g) {
    const auto first = b.begin() + static_cast<std::ptrdiff_t>(glyphs_at + g * font.glyph_bytes);
    font.glyphs.emplace_back(first, first + static_cast<std::ptrdiff_t>(font.glyph_bytes));
  }
  if (!font.has_table) return font;

  std::size_t at = glyphs_at + glyph_count * font.glyph_bytes;
  for (std::size_t glyph = 0; glyph < glyph_count && at < b.size(); ++glyph) {
    for (;;) {
      if (at >= b.size()) break;
      std::uint32_t cp;
      if (psf2) {
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {  // sequences follow: not single code points
          while (at < b.size() && b[at] != 0xFF) ++at;
          continue;
        }
        cp = psf_detail::Utf8(b, at);
      } else {
        if (at + 1 >= b.size()) break;
        cp = b[at] | b[at + 1] << 8;
        at += 2;
        if (cp == 0xFFFF) break;
        if (cp == 0xFFFE) {
          while (at + 1 < b.size() && (b[at] | b[at + 1] << 8) != 0xFFFF) at += 2;
          continue;
        }
      }
      font.glyph_of.emplace(cp, glyph);
    }
  }
  return font;
}

}  // namespace zodaruv::tools
