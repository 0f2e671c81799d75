// The layouts of our driver and stroked font files. The build's converters
// write them and the library reads them; both sides use these constants.
// All numbers are little-endian.
//
// Driver file (EGAVGA.BGI):
//   0  4  magic "ZDRV"
//   4  2  version (1)
//   6  1  length n of the family name, 1-8
//   7  n  family name, ASCII upper case ("EGAVGA")
//   .  1  number m of modes, 1-16
//   .  8m modes: u8 adapter, u8 mode number, u16 width, u16 height, u16 colours
//   nothing follows.
//
// Stroked font file (TRIP.CHR, LITT.CHR):
//   0  4  magic "ZSTK"
//   4  2  version (1)
//   6  1  code of the first character
//   7  1  number n of characters, first + n <= 256
//   8  1  i8 top: y of the highest point of any glyph, in font units
//           (y grows downwards); text is drawn hanging from it
//   9  1  i8 baseline: y of the baseline
//  10  2  u16 scale: pixels per font unit at size 1, in 1/4096ths
//  12  2  u16 number p of points
//  14  6n glyphs: u16 first point, u16 point count, i8 left, i8 right
//   .  2p points: i8 x, i8 y; x = -128 lifts the pen (its y is ignored)
//   nothing follows.
// A glyph is drawn as line strokes between consecutive points, the pen
// starting up; its advance is right - left, x counted from left.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zodaruv::graph_files {

inline constexpr char kDriverMagic[4] = {'Z', 'D', 'R', 'V'};
inline constexpr std::uint16_t kDriverVersion = 1;
inline constexpr std::size_t kMaxFamilyName = 8;
inline constexpr std::size_t kMaxModes = 16;

inline constexpr char kFontMagic[4] = {'Z', 'S', 'T', 'K'};
inline constexpr std::uint16_t kFontVersion = 1;
inline constexpr std::int8_t kPenUp = -128;
inline constexpr int kScaleOne = 4096;

// Files larger than this are not ours: the fonts are a few kilobytes.
inline constexpr std::size_t kMaxFileBytes = 256 * 1024;

// Adapter numbers as the driver variable of InitGraph holds them.
inline constexpr std::uint8_t kAdapterEga = 3;
inline constexpr std::uint8_t kAdapterVga = 9;

}  // namespace zodaruv::graph_files
