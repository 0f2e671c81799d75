// Early ends (break, run-time errors, the graphics error) and the normal end
// unwind to the entry as this exception, which restores the terminal and
// exits with the code; nothing calls exit() deep inside.
#pragma once

#include <cstdint>
#include <string>

#include "platform/source_site.h"

namespace zodaruv {

struct ProgramEnd {
  int code = 0;
  // The run-time error line for standard output, or empty.
  std::string error_line;
};

[[noreturn]] void EndProgram(int code);

// "Runtime error NNN at SSSS:OOOO." with the location naming the call site.
[[noreturn]] void RunTimeError(int code, SourceSite site = SourceSite::Here());

std::string RunTimeErrorLine(int code, const SourceSite& site);

}  // namespace zodaruv
