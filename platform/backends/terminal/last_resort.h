// The terminal given back when the process ends by a way no destructor sees:
// a fatal signal, a crash, a library's exit(). Everything here that runs at
// that moment is async-signal-safe: precomputed bytes, write(), tcsetattr().
#pragma once

#include <termios.h>

#include <string_view>

namespace zodaruv {

// Catches the signals whose default action ends the process (those the
// terminal's own signal thread answers excepted) and exit(); once per
// process, before any thread starts. A signal already ignored stays ignored;
// a handler already there (a sanitizer's) runs after the terminal is back.
void InstallLastResort();

// From now on a fatal end writes `bytes` to fd and sets `modes` on it, the
// first time only. The same fd, modes and bytes every time it is armed. The
// first arming starts the watcher (tty_watcher.h): before any thread starts.
// `raw` is what the terminal is set to while armed.
void ArmLastResort(int fd, const termios& modes, const termios& raw, std::string_view bytes);
// The terminal is given back (or in the shell's hands) already.
void DisarmLastResort();

// Gives the terminal back now if armed; safe in a signal handler.
void RunLastResort();

}  // namespace zodaruv
