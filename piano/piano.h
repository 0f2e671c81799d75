// The piano screen and its key loop.
#pragma once

#include <string_view>

namespace zodaruv {

inline constexpr std::string_view DriverPath = "d:\\ruvizuv\\bgi";

void PlayPiano();

}  // namespace zodaruv
