/*
 * Takes the time of day from whichever host is running.
 */
#include "platform/clock.h"

namespace zodaruv {

TimeOfDay ReadClock() { return TheHost().LocalTime(); }

}  // namespace zodaruv
