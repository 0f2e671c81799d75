// The terminal's keyboard as the program reads it, for the end-to-end tests
// of real terminals: every code ReadChar returns goes to the file named by
// the first argument as it comes, one key a line ("0 59" for a key without a
// character). Esc ends it with 0 and the terminal given back; the break ends
// it with 255.
#include <cstdio>

#include "platform/backends/desktop/desktop_host.h"
#include "platform/console.h"
#include "platform/keys/pc_keys.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

int Run(const char* codes_path) {
  std::FILE* codes = std::fopen(codes_path, "w");
  if (codes == nullptr) {
    std::perror(codes_path);
    return 2;
  }
  DesktopHost host({.speaker = false, .window = false});
  UseHost(host);
  int result = 0;
  try {
    StartConsole();
    ClearScreen();
    WriteLine("keys");
    for (;;) {
      const std::uint8_t code = ReadChar();
      if (code == 0)
        std::fprintf(codes, "0 %d\n", ReadChar());
      else
        std::fprintf(codes, "%d\n", code);
      std::fflush(codes);
      if (code == kEscChar) break;
    }
  } catch (const ProgramEnd& end) {
    result = end.code;
  }
  std::fclose(codes);
  return result;
}

}  // namespace
}  // namespace zodaruv

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CODES_FILE\n", argv[0]);
    return 2;
  }
  return zodaruv::Run(argv[1]);
}
