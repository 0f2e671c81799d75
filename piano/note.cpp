/*
 * Plays a note from start to end within one call, saving the screen under the key's box first and
 * putting it back afterwards.
 */
#include "piano/note.h"

#include <cmath>

#include "calibration/calibrate.h"
#include "platform/console.h"
#include "platform/graph/graph.h"
#include "platform/heap.h"
#include "platform/speaker.h"

namespace zodaruv {

std::uint16_t NoteDurationMs(double speed_coef) {
  // Clamped, not wrapped: a huge coefficient gives the longest wait.
  const double count = std::trunc(speed_coef * 1000 / 5);
  // Negated so that NaN, which fails every comparison, also gives 0 instead of reaching the cast.
  if (!(count > 0)) return 0;
  if (count >= 65535) return 65535;
  return static_cast<std::uint16_t>(count);
}

void PlayNote(std::uint16_t frequency, std::int16_t x, std::int16_t y) {
  const std::uint16_t size = ImageSize(x, y, x + 20, y + 20);
  void* box = GetMem(size);
  // Has to precede Bar, which overwrites these pixels.
  GetImage(x, y, x + 20, y + 20, box);
  SetFillStyle(0, 0);
  Bar(x, y, x + 20, y + 20);
  ToneOn(frequency);
  Write("-", frequency, "-");
  DelayMs(NoteDurationMs(SpeedCoef));
  ToneOff();
  PutImage(x, y, box, 0);
  FreeMem(box);
}

}  // namespace zodaruv
