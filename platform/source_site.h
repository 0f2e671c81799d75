// The place in the source a call came from, as a default argument fills it
// in. std::source_location would do, but not every standard library the
// project builds with has it.
#pragma once

namespace zodaruv {

struct SourceSite {
  const char* file = "";
  unsigned line = 0;

  static constexpr SourceSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourceSite{file, line};
  }
};

}  // namespace zodaruv
