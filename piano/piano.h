// The piano screen and its key loop.
#pragma once

#include <string_view>

namespace zodaruv {

inline constexpr std::string_view DriverPath = "d:\\ruvizuv\\bgi";

// The piano screen's picture, drawn on the open graphics screen.
void DrawPianoPicture();

void PlayPiano();

}  // namespace zodaruv
