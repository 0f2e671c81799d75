#include "platform/program_end.h"

#include <cstdio>
#include <string_view>

namespace zodaruv {

void EndProgram(int code) { throw ProgramEnd{code, {}}; }

std::string RunTimeErrorLine(int code, const SourceSite& site) {
  // The segment stands for the source file, the offset for the line: stable
  // from build to build, and enough to find the failing call.
  std::uint32_t hash = 2166136261u;
  for (char c : std::string_view(site.file)) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  const unsigned offset = site.line & 0xFFFF;
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\r\n", code % 1000, segment, offset);
  return text;
}

void RunTimeError(int code, SourceSite site) { throw ProgramEnd{code, RunTimeErrorLine(code, site)}; }

}  // namespace zodaruv
