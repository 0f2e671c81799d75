#include "credits/credits.h"

#include "platform/console.h"

namespace zodaruv {
namespace {
constexpr const char* kDateLine = "                                                    03-08-24-21-52";
constexpr const char* kClosingLine = " For lamers. By lamers.";
}  // namespace

void ShowCredits() {
  ClearScreen();
  SetTextColor(7);
  for (int row = 0; row < 20; ++row) WriteLine();
  // Row 20: its text is lost; an empty row keeps the rest where it belongs.
  WriteLine();
  WriteLine();
  Write(kDateLine);
  WriteLine();
  Write(kClosingLine);
}

}  // namespace zodaruv
