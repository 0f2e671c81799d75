// The PC's character set: what each byte of a text cell looks like.
#pragma once

#include <cstdint>
#include <string>

namespace zodaruv {

// The Unicode code point of byte ch's glyph.
char16_t Cp437CodePoint(std::uint8_t ch);

// The glyph of byte ch, encoded in UTF-8 and appended to out.
void AppendCp437Glyph(std::uint8_t ch, std::string& out);

}  // namespace zodaruv
