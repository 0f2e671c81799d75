// The program's command line: --help, --version or --record FILE, nothing
// else. Read
// before the terminal or the window is touched, so these never start the
// calibration.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zodaruv {

struct CommandLine {
  bool run = false;    // no arguments (or --record): the program itself
  int exit_code = 0;   // when not run
  std::string out;     // for standard output
  std::string err;     // for standard error
  std::string record;  // --record's file, or empty
};

// args without the program's name.
CommandLine ReadCommandLine(std::span<const std::string_view> args);

std::string UsageText();

// The line that refuses --record's file, the name shown as it can be read.
std::string CannotRecordLine(std::string_view path, std::string_view why);

}  // namespace zodaruv
