// The signals the terminal answers: taken from every thread and read from a
// descriptor by the terminal's own thread.
#pragma once

#include <signal.h>

namespace zodaruv {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH.
sigset_t TerminalSignals();

// Blocks the terminal's signals in the calling thread, and so in every thread
// it starts later, and returns a signalfd that reads them.
int BlockAndWatchSignals();

// Gives the signal its default action in this thread: the process ends (or,
// for SIGTSTP, stops and returns here once continued).
void TakeDefaultAction(int sig);

}  // namespace zodaruv
