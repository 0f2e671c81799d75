// The controlling terminal as a file descriptor: opening it, its size, its
// modes.
#pragma once

#include <termios.h>

#include <string_view>

namespace zodaruv {

// The controlling terminal, opened for reading and writing. Throws
// NoTerminal when the process has none.
int OpenControllingTerminal();

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};
// The size the terminal reports; 80x25 when it reports none.
TerminalSize SizeOf(int fd);

// cooked with what the console needs: bytes as they are typed, unechoed,
// Enter as 13; Ctrl+C, Ctrl+Z and Ctrl+\ still raise their signals.
termios RawModes(const termios& cooked);

// Writes every byte unless the terminal is gone.
void WriteAll(int fd, std::string_view bytes);

}  // namespace zodaruv
