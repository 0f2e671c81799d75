// The console services the program is written against: text console,
// keyboard, millisecond wait. All of it runs on TheHost().
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/text_screen.h"

namespace zodaruv {

// A real written in a field of width with decimals, as the program writes
// its coefficient.
struct RealField {
  double value;
  int width;
  int decimals;
};

// The fixed-point text of a real: halves away from zero, decided on the
// stored value's own decimal digits; padded on the left to width.
std::string FormatReal(double value, int width, int decimals);

void StartConsole();
void ClearScreen();
void SetTextColor(std::uint8_t colour);

namespace console_detail {
inline void Append(std::string& out, std::string_view text) { out += text; }
inline void Append(std::string& out, const char* text) { out += text; }
inline void Append(std::string& out, char ch) { out.push_back(ch); }
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Append(std::string& out, T value) {
  out += std::to_string(value);
}
inline void Append(std::string& out, const RealField& real) {
  out += FormatReal(real.value, real.width, real.decimals);
}
// One console output: shown, then the break is noticed at its end.
void Output(std::string_view bytes);
}  // namespace console_detail

// One output of any number of items, as one statement of the original wrote
// them: a break is noticed only once the whole of it is on the screen.
template <typename... Items>
void Write(const Items&... items) {
  std::string out;
  (console_detail::Append(out, items), ...);
  console_detail::Output(out);
}

template <typename... Items>
void WriteLine(const Items&... items) {
  Write(items..., "\r\n");
}

// The break's mark on the console ("^C" and a new line), as a break shows it
// before the program ends; nothing before the console has started.
void ShowBreak();

// A key's character; a key without one gives 0, then its scan code.
std::uint8_t ReadChar();
void DelayMs(std::uint16_t ms);

// The text screen itself, for the graphics library and for tests.
TextScreen& Screen();
// The graphics screen hides the console and brings it back blank.
void HideConsole();
void ShowBlankConsole();

}  // namespace zodaruv
