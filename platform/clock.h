// The operating system's time of day.
#pragma once

#include "platform/host.h"

namespace zodaruv {

TimeOfDay ReadClock();

}  // namespace zodaruv
