// The program from start to end on a given host.
#pragma once

#include "platform/host.h"
#include "platform/program_end.h"

namespace zodaruv {

// Runs the whole sequence; returns how it ended (exit code and any
// run-time error line still to be written).
ProgramEnd RunProgram(Host& host);

}  // namespace zodaruv
