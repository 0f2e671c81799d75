#include "platform/backends/desktop/process_environment.h"

#include <cstdlib>

namespace zodaruv {

void SetProcessEnvironment() {
  // The sound server's library logs its errors to stderr unless told
  // otherwise; a user who sets a target of their own keeps it.
  setenv("PULSE_LOG_TARGET", "null", 0);
}

}  // namespace zodaruv
