#include "platform/console.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/host.h"
#include "platform/key_buffer.h"
#include "platform/program_end.h"

namespace zodaruv {
namespace {

std::unique_ptr<TextScreen> screen;
// The scan code of a key without a character, due at the next ReadChar.
std::optional<std::uint8_t> pending_scan;

void CheckBreak() {
  KeyBuffer& keys = TheHost().Keys();
  if (!keys.BreakRaised()) return;
  keys.Clear();
  keys.ClearBreak();
  pending_scan.reset();
  ShowBreak();
  EndProgram(255);
}

}  // namespace

std::string FormatReal(double value, int width, int decimals) {
  // %.*f of glibc prints the exact binary value; enough digits make it the
  // whole expansion, so the rounding below sees the stored value's own digits.
  std::string text;
  if (std::isfinite(value)) {
    char exact[1600];
    std::snprintf(exact, sizeof exact, "%.1100f", std::fabs(value));
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1, static_cast<std::size_t>(decimals));
    const bool round_up = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    std::string kept = whole + fraction;
    if (round_up) {
      int i = static_cast<int>(kept.size()) - 1;
      for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
      if (i < 0)
        kept.insert(kept.begin(), '1');
      else
        ++kept[static_cast<std::size_t>(i)];
    }
    const std::size_t whole_len = kept.size() - static_cast<std::size_t>(decimals);
    if (value < 0) text = "-";
    text += kept.substr(0, whole_len);
    if (decimals > 0) text += "." + kept.substr(whole_len);
  } else {
    text = std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "+INF");
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

void StartConsole() {
  Host& host = TheHost();
  screen = std::make_unique<TextScreen>(host.TextRows(), host.TextColumns());
  // The cell under the cursor cannot be read back from a terminal; the PC's
  // usual light grey on black stands in for it.
  screen->SetAttribute(0x07);
  screen->SetView(host.ConsoleView());
  pending_scan.reset();
}

TextScreen& Screen() { return *screen; }

void ShowBreak() {
  if (!screen) return;
  screen->Output("^C\r\n");
  screen->Flush();
}

void ClearScreen() {
  screen->Clear();
  screen->Flush();
}

void SetTextColor(std::uint8_t colour) {
  screen->SetAttribute(static_cast<std::uint8_t>((screen->Attribute() & 0x70) | (colour & 0x0F)));
}

void console_detail::Output(std::string_view bytes) {
  screen->Output(bytes);
  screen->Flush();
  CheckBreak();
}

std::uint8_t ReadChar() {
  if (pending_scan) {
    const std::uint8_t scan = *pending_scan;
    pending_scan.reset();
    return scan;
  }
  for (;;) {
    CheckBreak();
    if (auto key = TheHost().Keys().Pop()) {
      if (key->ch == 0) pending_scan = key->scan;
      return key->ch;
    }
    TheHost().WaitForKey();
  }
}

void DelayMs(std::uint16_t ms) {
  if (ms == 0) return;
  TheHost().Sleep(ms);
}

void HideConsole() { screen->SetShown(false); }

void ShowBlankConsole() {
  // The text mode comes back as a mode set leaves it: blank, light grey on
  // black, cursor top-left; the console's own colour is kept for later output.
  const std::uint8_t attr = screen->Attribute();
  screen->SetAttribute(0x07);
  screen->SetShown(true);
  screen->Clear();
  screen->Flush();
  screen->SetAttribute(attr);
}

}  // namespace zodaruv
