// The page's key names as places on the PC's keyboard, the modifiers it
// reports and its text rule: layouts, the keypad with and without Num Lock,
// AltGr, and keys the PC gave nothing for, which headless Chromium's
// keyboard cannot all make. The rules themselves are the keys library's.
#include <gtest/gtest.h>

#include "platform/backends/web/dom_keys.h"

namespace zodaruv {
namespace {

using Kind = DomKeyDown::Kind;

// All four default to false, so a table row names only the modifiers held, as in {.ctrl = true,
// .alt = true, .alt_graph = true}.
struct Mods {
  bool shift = false, ctrl = false, alt = false, alt_graph = false;
};

// The event is filled by position: code, key, then shift, ctrl, alt, alt_graph. Four bools in a
// row convert silently, so a change in the order of DomKeyEvent's fields would compile and mix up
// the modifiers.
DomKeyEvent Press(std::string_view code, std::string_view key, Mods m = {}) {
  return {code, key, m.shift, m.ctrl, m.alt, m.alt_graph};
}

TEST(DomKeysTest, KeysGiveTheCodesThePcGave) {
  const Mods shift{.shift = true}, ctrl{.ctrl = true}, alt{.alt = true};
  struct Case {
    const char* what;
    DomKeyEvent event;
    Kind kind;
    Key code;
  };
  // Alone or with AltGr, a printable key goes by its text, even when AltGr is also reported as
  // Ctrl+Alt: KeyQ with "@" gives '@'. With Alt it goes by place, so KeyQ gives scan 16 for both
  // "q" and "a". With Ctrl it goes by letter, in either case: "Z" is 90, and its low five bits are
  // 26. Press passes no Num Lock state, so the two Numpad7 rows differ only in the key name,
  // "Home" or "7".
  const Case cases[] = {
      {"letter", Press("KeyQ", "q"), Kind::kKey, CharKey('q')},
      {"Shift+letter", Press("KeyQ", "Q", shift), Kind::kKey, CharKey('Q')},
      {"AZERTY: the layout's letter", Press("KeyQ", "a"), Kind::kKey, CharKey('a')},
      {"AltGr on Linux", Press("KeyQ", "@", {.alt_graph = true}), Kind::kKey, CharKey('@')},
      {"AltGr as Ctrl+Alt", Press("KeyQ", "@", {.ctrl = true, .alt = true, .alt_graph = true}), Kind::kKey,
       CharKey('@')},
      {"left Alt+Q", Press("KeyQ", "q", alt), Kind::kKey, ScanKey(16)},
      {"Alt+A on AZERTY: by place", Press("KeyQ", "a", alt), Kind::kKey, ScanKey(16)},
      {"Alt+/", Press("Slash", "/", alt), Kind::kKey, ScanKey(53)},
      {"Alt+=", Press("Equal", "=", alt), Kind::kKey, ScanKey(131)},
      {"Alt+1", Press("Digit1", "1", alt), Kind::kKey, ScanKey(120)},
      {"Alt+keypad 5: nothing", Press("Numpad5", "5", alt), Kind::kNothing, {}},
      {"Ctrl+A on AZERTY: by letter", Press("KeyQ", "a", ctrl), Kind::kKey, CharKey(1)},
      {"Ctrl+Caps Lock+z", Press("KeyZ", "Z", ctrl), Kind::kKey, CharKey(26)},
      {"Ctrl+[", Press("BracketLeft", "[", ctrl), Kind::kKey, CharKey(27)},
      {"keypad 7, Num Lock off", Press("Numpad7", "Home"), Kind::kKey, ScanKey(71)},
      {"keypad 7, Num Lock on", Press("Numpad7", "7"), Kind::kKey, CharKey('7')},
      {"keypad . , Num Lock off", Press("NumpadDecimal", "Delete"), Kind::kKey, ScanKey(83)},
      {"keypad 5, Num Lock off", Press("Numpad5", "Clear"), Kind::kNothing, {}},
      {"keypad Enter", Press("NumpadEnter", "Enter"), Kind::kKey, CharKey(13)},
      {"Enter", Press("Enter", "Enter"), Kind::kKey, CharKey(13)},
      {"Esc", Press("Escape", "Escape"), Kind::kKey, CharKey(27)},
      {"Backspace", Press("Backspace", "Backspace"), Kind::kKey, CharKey(8)},
      {"Tab", Press("Tab", "Tab"), Kind::kKey, CharKey(9)},
      {"F1", Press("F1", "F1"), Kind::kKey, ScanKey(59)},
      {"F12", Press("F12", "F12"), Kind::kKey, ScanKey(134)},
      {"F13: nothing", Press("F13", "F13"), Kind::kNothing, {}},
      {"Home", Press("Home", "Home"), Kind::kKey, ScanKey(71)},
      {"Ctrl+PgDn", Press("PageDown", "PageDown", ctrl), Kind::kKey, ScanKey(118)},
      {"Alt+End", Press("End", "End", alt), Kind::kKey, ScanKey(159)},
      {"Ctrl+Break", Press("Pause", "Pause", ctrl), Kind::kBreak, {}},
      {"Ctrl+Break named Cancel", Press("Pause", "Cancel", ctrl), Kind::kBreak, {}},
      {"Pause alone: nothing", Press("Pause", "Pause"), Kind::kNothing, {}},
      {"Shift alone", Press("ShiftLeft", "Shift", shift), Kind::kNothing, {}},
      {"dead key", Press("BracketLeft", "Dead"), Kind::kNothing, {}},
      {"beyond ASCII", Press("Semicolon", "\xC3\xB6"), Kind::kNothing, {}},
      {"space", Press("Space", " "), Kind::kKey, CharKey(' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DomKeyDown got = TranslateDomKey(c.event);
    EXPECT_EQ(got.kind, c.kind);
    // Rows that expect a break or nothing hold an empty key as filler, so only their kind is
    // compared.
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(got.key.ch, c.code.ch);
      EXPECT_EQ(got.key.scan, c.code.scan);
    }
  }
}

// Each key press goes to a number and back. Zero is kept for nothing, so a break and a key whose
// two codes are both zero must still get a nonzero number.
TEST(DomKeysTest, TheNumberThePageHoldsIsTheKeyBackAndZeroOnlyForNothing) {
  // The extremes are here on purpose: 0xFF in one code and in both shows whether the fields run
  // into each other or into the kind, and Key{} whether the kind alone keeps the number from zero.
  const DomKeyDown downs[] = {
      {Kind::kKey, CharKey('q')},    {Kind::kKey, ScanKey(133)}, {Kind::kKey, CharKey(0xFF)},
      {Kind::kKey, Key{0xFF, 0xFF}}, {Kind::kKey, Key{}},        {Kind::kBreak, {}},
      {Kind::kNothing, {}},
  };
  for (const DomKeyDown& down : downs) {
    SCOPED_TRACE(testing::Message() << int(down.kind) << " " << int(down.key.ch) << " " << int(down.key.scan));
    const int number = PageKeyNumber(down);
    // This checks both directions: a real key or a break that gave 0 fails, and so does nothing
    // that gave another number.
    EXPECT_EQ(number != 0, down.kind != Kind::kNothing);
    const DomKeyDown back = FromPageKeyNumber(number);
    EXPECT_EQ(back.kind, down.kind);
    if (down.kind == Kind::kKey) {
      EXPECT_EQ(back.key, down.key);
    }
  }
}

}  // namespace
}  // namespace zodaruv
