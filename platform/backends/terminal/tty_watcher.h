// A small process of our own that gives the terminal back when the program
// dies armed by a way no handler in it can see: SIGKILL, a fault in a thread
// that blocks it (some libraries' threads block every signal, and the kernel
// then takes the default action), a fault whose handler cannot be pushed (a
// stack overflow in a thread with no stack of its own for signals), or the
// handler faulting in turn. While the terminal is the console and standard
// error is that same terminal, it also catches what anything writes there (a
// library's complaints, which would land in the middle of the program's
// picture) and writes it out once the terminal is given back, the program
// ended or not: a pipe takes fd 2's place, and the watcher drains it as it
// comes, so that no writer waits on it.
#pragma once

#include <termios.h>

#include <string_view>

namespace zodaruv {

// Forks the watcher, which holds fd with the modes and bytes to give back.
// It sets the modes only while the terminal is still in `raw`: a shell that
// has taken the terminal back first keeps its own. Before any thread starts;
// once per process. Without it the in-process last resort is all there is.
void StartTtyWatcher(int fd, const termios& modes, const termios& raw, std::string_view bytes);

// Whether the terminal needs giving back if the program died now; safe in a
// signal handler, never blocks.
void TellTtyWatcher(bool armed);

// Standard error as it was again, and what was caught on it written there
// before this returns (within a second), so that what follows comes after.
void ReleaseStderr();
// Standard error as it was again; safe in a signal handler. What was caught
// the watcher writes out as the process ends.
void ReleaseStderrSafely();

}  // namespace zodaruv
