/*
 * Feeds the bytes that terminals send for keys into KeyDecoder and compares the keys it appends to
 * a list. Most sequences stand in a table, which Decode plays through a fresh decoder, letting the
 * Esc timeout pass between chunks and at the end. Each row runs twice, whole and byte by byte,
 * because a read may end in the middle of a sequence. The last test builds its sequences by rule
 * and covers the function keys with their modifiers.
 */
#include "platform/backends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zodaruv {
namespace {

// C is a key that gives a character, S one known by its scan code. The two must not be mixed up:
// Esc by itself is C(27), but Alt+Esc is S(1).
Key C(std::uint8_t ch) { return CharKey(ch); }
Key S(std::uint8_t scan) { return ScanKey(scan); }

struct DecoderCase {
  const char* what;
  // Each chunk arrives within the Esc timeout of the one before; between
  // chunks, and after the last, the timeout elapses.
  std::vector<std::string> chunks;
  // Whether the decoder still waits for the timeout after the last chunk.
  bool pending_at_end;
  // Includes the keys that only the last timeout brings out: a lone Esc is still pending after its
  // chunk and yet is listed here as C(27).
  std::vector<Key> keys;
};

// Esc may be a key, the Alt before another key or the start of a sequence, and the rows settle
// which. Esc and a in one chunk are Alt+a, S(30); in two chunks they are C(27) and C('a'). Alt+[
// looks like a sequence just begun, so S(26) comes only with the timeout or when another Esc
// follows. Where Alt has no code for the next byte, both come as characters: C(27), C(1).
const std::vector<DecoderCase>& Cases() {
  // Built once and kept to the end of the program, so the returned reference stays valid. Some
  // literals are split after \x1b because a hex escape takes in all hex digits that follow:
  // unsplit, the a of Alt+a would become part of the number.
  static const std::vector<DecoderCase> cases = {
      {"a character", {"a"}, false, {C('a')}},
      {"characters in a row", {"q1;"}, false, {C('q'), C('1'), C(';')}},
      {"Enter", {"\r"}, false, {C(13)}},
      {"Ctrl+A", {"\x01"}, false, {C(1)}},
      {"UTF-8 delivers its bytes", {"\xc3\xa9"}, false, {C(0xC3), C(0xA9)}},
      {"F1 xterm", {"\x1bOP"}, false, {S(59)}},
      {"F4 xterm", {"\x1bOS"}, false, {S(62)}},
      {"F1 VT220", {"\x1b[11~"}, false, {S(59)}},
      {"F1 Linux console", {"\x1b[[A"}, false, {S(59)}},
      {"F5 Linux console", {"\x1b[[E"}, false, {S(63)}},
      {"F5", {"\x1b[15~"}, false, {S(63)}},
      {"F6", {"\x1b[17~"}, false, {S(64)}},
      {"F10", {"\x1b[21~"}, false, {S(68)}},
      {"F11", {"\x1b[23~"}, false, {S(133)}},
      {"F12", {"\x1b[24~"}, false, {S(134)}},
      {"Shift+F1", {"\x1b[1;2P"}, false, {S(84)}},
      {"Ctrl+F1", {"\x1b[1;5P"}, false, {S(94)}},
      {"Alt+F1", {"\x1b[1;3P"}, false, {S(104)}},
      {"Ctrl+Alt+F1 is Alt+F1", {"\x1b[1;7P"}, false, {S(104)}},
      {"Ctrl+F5", {"\x1b[15;5~"}, false, {S(98)}},
      {"Shift+F12", {"\x1b[24;2~"}, false, {S(136)}},
      {"Alt+F12", {"\x1b[24;3~"}, false, {S(140)}},
      {"Ctrl+F1 old SS3 form", {"\x1bO5P"}, false, {S(94)}},
      {"Shift+F3 Linux console / rxvt", {"\x1b[25~"}, false, {S(86)}},
      {"Shift+F10 Linux console / rxvt", {"\x1b[34~"}, false, {S(93)}},
      {"Ctrl+F1 rxvt", {"\x1b[11^"}, false, {S(94)}},
      {"Ctrl+F12 rxvt", {"\x1b[24^"}, false, {S(138)}},
      {"Shift+F11 rxvt", {"\x1b[23$"}, false, {S(135)}},
      {"Up", {"\x1b[A"}, false, {S(72)}},
      {"Down", {"\x1b[B"}, false, {S(80)}},
      {"Right", {"\x1b[C"}, false, {S(77)}},
      {"Left", {"\x1b[D"}, false, {S(75)}},
      {"Up, application cursor keys", {"\x1bOA"}, false, {S(72)}},
      {"Shift+Up is Up", {"\x1b[1;2A"}, false, {S(72)}},
      {"Ctrl+Up", {"\x1b[1;5A"}, false, {S(141)}},
      {"Alt+Left", {"\x1b[1;3D"}, false, {S(155)}},
      {"Ctrl+Right rxvt", {"\x1bOc"}, false, {S(116)}},
      {"Shift+Up rxvt", {"\x1b[a"}, false, {S(72)}},
      {"Alt+Up, Esc before the sequence", {"\x1b\x1b[A"}, false, {S(152)}},
      {"Home", {"\x1b[H"}, false, {S(71)}},
      {"Home VT220", {"\x1b[1~"}, false, {S(71)}},
      {"Home rxvt", {"\x1b[7~"}, false, {S(71)}},
      {"Home SS3", {"\x1bOH"}, false, {S(71)}},
      {"End", {"\x1b[F"}, false, {S(79)}},
      {"End VT220", {"\x1b[4~"}, false, {S(79)}},
      {"PgUp", {"\x1b[5~"}, false, {S(73)}},
      {"PgDn", {"\x1b[6~"}, false, {S(81)}},
      {"Ins", {"\x1b[2~"}, false, {S(82)}},
      {"Del", {"\x1b[3~"}, false, {S(83)}},
      {"Ctrl+Home", {"\x1b[1;5H"}, false, {S(119)}},
      {"Ctrl+End", {"\x1b[1;5F"}, false, {S(117)}},
      {"Ctrl+PgUp", {"\x1b[5;5~"}, false, {S(132)}},
      {"Ctrl+Del", {"\x1b[3;5~"}, false, {S(147)}},
      {"Alt+PgDn", {"\x1b[6;3~"}, false, {S(161)}},
      {"Alt+Ins", {"\x1b[2;3~"}, false, {S(162)}},
      {"Shift+Tab", {"\x1b[Z"}, false, {S(15)}},
      {"Alt+z", {"\x1bz"}, false, {S(44)}},
      {"Alt+Z", {"\x1bZ"}, false, {S(44)}},
      {"Alt+q", {"\x1bq"}, false, {S(16)}},
      {"Alt+p", {"\x1bp"}, false, {S(25)}},
      {"Alt+a",
       {"\x1b"
        "a"},
       false,
       {S(30)}},
      {"Alt+l", {"\x1bl"}, false, {S(38)}},
      {"Alt+m", {"\x1bm"}, false, {S(50)}},
      {"Alt+1",
       {"\x1b"
        "1"},
       false,
       {S(120)}},
      {"Alt+0",
       {"\x1b"
        "0"},
       false,
       {S(129)}},
      {"Alt+=", {"\x1b="}, false, {S(131)}},
      {"Alt+Shift+1", {"\x1b!"}, false, {S(120)}},
      {"Alt+;", {"\x1b;"}, false, {S(39)}},
      {"Alt+/", {"\x1b/"}, false, {S(53)}},
      {"Alt+Backspace", {"\x1b\x7f"}, false, {S(14)}},
      {"Alt+Enter", {"\x1b\r"}, false, {S(28)}},
      {"Alt+Tab", {"\x1b\t"}, false, {S(165)}},
      {"keypad 0, application mode", {"\x1bOp"}, false, {C('0')}},
      {"keypad Enter, application mode", {"\x1bOM"}, false, {C(13)}},
      {"keys around a sequence", {"ab\x1bOPc"}, false, {C('a'), C('b'), S(59), C('c')}},
      {"two sequences in one read", {"\x1b[A\x1b[B"}, false, {S(72), S(80)}},

      // The Linux console: F1-F5 of its own, Shift+F3-F10 as F13-F20, Alt
      // sent as Esc before the key.
      {"F2 Linux console", {"\x1b[[B"}, false, {S(60)}},
      {"F4 Linux console", {"\x1b[[D"}, false, {S(62)}},
      {"Alt+F1 Linux console", {"\x1b\x1b[[A"}, false, {S(104)}},
      {"Shift+F8 Linux console / rxvt", {"\x1b[32~"}, false, {S(91)}},
      {"Alt+z Linux console", {"\x1bz"}, false, {S(44)}},
      {"Alt+' Linux console", {"\x1b'"}, false, {S(40)}},
      {"Alt+] Linux console", {"\x1b]"}, false, {S(27)}},
      {"Alt+, Linux console", {"\x1b,"}, false, {S(51)}},
      {"Alt+. Linux console", {"\x1b."}, false, {S(52)}},
      // rxvt-unicode: Alt as Esc before the whole sequence.
      {"Alt+F1 rxvt", {"\x1b\x1b[11~"}, false, {S(104)}},
      {"Alt+F10 rxvt", {"\x1b\x1b[21~"}, false, {S(113)}},
      {"Ctrl+F8 rxvt", {"\x1b[19^"}, false, {S(101)}},
      // xterm's own Alt sets the eighth bit, which cannot be told from a
      // character typed on another layout; the terminal is asked for Esc
      // instead, and such a byte stays a character.
      {"a byte with the eighth bit is a character", {"\xfa"}, false, {C(0xFA)}},

      // Esc against the timeout.
      {"lone Esc waits for the timeout", {"\x1b"}, true, {C(27)}},
      {"Esc, then a key after the timeout", {"\x1b", "a"}, false, {C(27), C('a')}},
      {"Esc twice, apart", {"\x1b", "\x1b"}, true, {C(27), C(27)}},
      {"Esc, then [A after the timeout", {"\x1b", "[A"}, false, {C(27), C('['), C('A')}},
      {"Alt+Esc", {"\x1b\x1b"}, true, {S(1)}},
      {"Alt+[", {"\x1b["}, true, {S(26)}},
      {"Alt+O", {"\x1bO"}, true, {S(24)}},
      {"Alt+[, then F1 at once", {"\x1b[\x1bOP"}, false, {S(26), S(59)}},
      {"Alt+O, then Esc at once", {"\x1bO\x1b"}, true, {S(24), C(27)}},
      {"Alt+Esc, then [ and Enter at once", {"\x1b\x1b[\r"}, false, {S(1), C('['), C(13)}},
      {"Esc, then a key Alt does nothing with", {"\x1b\x01"}, false, {C(27), C(1)}},
      {"Esc then a UTF-8 character", {"\x1b\xc3\xa9"}, false, {C(27), C(0xC3), C(0xA9)}},

      // Unknown and broken sequences go whole.
      {"unknown tilde number", {"\x1b[99~x"}, false, {C('x')}},
      {"SGR mouse report", {"\x1b[<0;10;20My"}, false, {C('y')}},
      {"device attributes reply", {"\x1b[?1;2c"}, false, {}},
      {"too many parameters", {"\x1b[1;2;3A"}, false, {}},
      {"unknown SS3 final", {"\x1bOz"}, false, {}},
      {"unknown Linux console key", {"\x1b[[Z"}, false, {}},
      {"overlong sequence", {"\x1b[" + std::string(40, '1') + "~b"}, false, {C('b')}},
      {"unfinished sequence at the timeout", {"\x1b[1;5", "a"}, false, {C('a')}},
      {"control byte inside a sequence", {"\x1b[1\x03"}, false, {C(3)}},
  };
  return cases;
}

// Plays one row as a terminal would and returns the keys in the order they came. The row's pending
// state goes out through the pointer, since it has to be taken before the closing timeout.
std::vector<Key> Decode(const DecoderCase& c, bool byte_by_byte, bool* pending_at_end) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  for (std::size_t i = 0; i < c.chunks.size(); ++i) {
    // Not before the first chunk, where nothing can be waiting. Between chunks it cuts off what is
    // unfinished: "\x1b[1;5" is dropped here, and the a that follows is a plain character.
    if (i > 0) decoder.TimeoutElapsed(keys);
    // No timeout passes between the single bytes, so they have to give the same keys as the whole
    // chunk.
    if (byte_by_byte)
      for (char b : c.chunks[i]) decoder.Feed(std::string_view(&b, 1), keys);
    else
      decoder.Feed(c.chunks[i], keys);
  }
  *pending_at_end = decoder.Pending();
  // Settles whatever still waits: an Esc becomes a key and an unfinished sequence goes. Nothing
  // may be pending after it, whatever the row.
  decoder.TimeoutElapsed(keys);
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

// As text, both lists appear in full when a comparison fails.
std::string Show(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& k : keys) text += "{" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "}";
  return text;
}

TEST(KeyDecoder, TableFedWholeAndByteByByte) {
  for (const DecoderCase& c : Cases()) {
    // What is pending at the end must not depend on how the bytes were cut up either, so both runs
    // are held to the same value.
    for (bool byte_by_byte : {false, true}) {
      bool pending = false;
      const std::vector<Key> keys = Decode(c, byte_by_byte, &pending);
      const char* how = byte_by_byte ? " (byte by byte)" : " (whole)";
      EXPECT_EQ(Show(keys), Show(c.keys)) << c.what << how;
      EXPECT_EQ(pending, c.pending_at_end) << c.what << how;
    }
  }
}

// Every function key with every modifier in xterm's forms, against the
// BIOS's numbering: F1-F10 run in blocks of ten, F11 and F12 apart.
TEST(KeyDecoder, FunctionKeysWithEachModifier) {
  struct Form {
    int number;
    char final_byte;
  };
  // F1 to F4 differ by their last letter, the rest by their number. The numbers skip 16 and 22, so
  // they are listed and not counted up.
  const Form kXterm[12] = {{1, 'P'},  {1, 'Q'},  {1, 'R'},  {1, 'S'},  {15, '~'}, {17, '~'},
                           {18, '~'}, {19, '~'}, {20, '~'}, {21, '~'}, {23, '~'}, {24, '~'}};
  struct Modifier {
    // param is the modifier's number in the sequence; f1 and f11 are the codes of F1 and F11 with
    // that modifier, from which the others are counted.
    int param, f1, f11;
  };
  // No modifier, Shift, Ctrl and Alt, in the order in which the codes rise; the sequence numbers
  // Alt as 3 and Ctrl as 5, so param does not rise with them.
  const Modifier kModifiers[] = {{1, 59, 133}, {2, 84, 135}, {5, 94, 137}, {3, 104, 139}};
  for (int f = 0; f < 12; ++f) {
    for (const Modifier& m : kModifiers) {
      // Ctrl+F5, for example, becomes \x1b[15;5~ and Shift+F1 becomes \x1b[1;2P. The 1 for no
      // modifier is written out too, a longer form than the table has for plain keys.
      const std::string sequence =
          "\x1b[" + std::to_string(kXterm[f].number) + ";" + std::to_string(m.param) + kXterm[f].final_byte;
      // f counts from 0. Ctrl+F5 is 94 + 4 = 98, Alt+F10 is 104 + 9 = 113, and Shift+F12 is 135 +
      // 1 = 136, counted from F11 because the blocks of ten end at F10.
      const int expected = f < 10 ? m.f1 + f : m.f11 + (f - 10);
      KeyDecoder decoder;
      std::vector<Key> keys;
      decoder.Feed(sequence, keys);
      // The last byte alone has to complete the key, as no timeout is given here. It must be an
      // ASSERT because keys[0] is read next.
      ASSERT_EQ(keys.size(), 1u) << "F" << f + 1 << " modifier " << m.param;
      EXPECT_EQ(keys[0], ScanKey(static_cast<std::uint8_t>(expected))) << "F" << f + 1 << " modifier " << m.param;
    }
  }
}

}  // namespace
}  // namespace zodaruv
