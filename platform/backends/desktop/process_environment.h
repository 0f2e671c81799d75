// The desktop program's environment, set once before any thread starts:
// setenv may move the environment's table while another thread reads it
// (libfaketime reads it on every clock reading), so nothing sets a variable
// later.
#pragma once

namespace zodaruv {

// First thing in main.
void SetProcessEnvironment();

}  // namespace zodaruv
