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

// Raises sig at the calling thread, where it waits while blocked. A stop
// signal waiting so is dropped by the kernel if SIGCONT comes meanwhile.
void RaiseHeld(int sig);

// Lets a held sig take its default action in this thread: the process ends
// or, for a stop, stops and returns here once continued (at once if nothing
// is held any more).
void ActOnHeld(int sig);

// Whether sig is ignored (as nohup does with SIGHUP).
bool IsIgnored(int sig);

// Takes sig off the pending signals, if it is there.
void DiscardPending(int sig);

}  // namespace zodaruv
