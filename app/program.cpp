/*
 * Runs the stages in a fixed order on one host; a ProgramEnd thrown anywhere in the sequence
 * becomes the return value.
 */
#include "app/program.h"

#include "calibration/calibrate.h"
#include "credits/credits.h"
#include "piano/piano.h"
#include "platform/console.h"
#include "platform/graph/graph.h"

namespace zodaruv {

ProgramEnd RunProgram(Host& host) {
  UseHost(host);
  SpeedCoef = 0;
  try {
    StartConsole();
    InitGraphLibrary();
    ClearScreen();
    CalibrateSpeed();
    PlayPiano();
    ShowCredits();
    EndProgram(0);
  } catch (const ProgramEnd& end) {
    return end;
  }
}

}  // namespace zodaruv
