// The closing text screen.
#pragma once

namespace zodaruv {

void ShowCredits();

}  // namespace zodaruv
