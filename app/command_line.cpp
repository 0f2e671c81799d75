/*
 * Turns the arguments into a decision that main can act on without further parsing: run or not,
 * what to print on each stream, which file to record to and the exit code. ReadCommandLine opens
 * no file and prints nothing itself. It settles the accepted forms first, and what falls through
 * is refused with code 2, the offending argument and the whole usage text. Arguments and paths
 * quoted in messages pass through Shown first.
 */
#include "app/command_line.h"

namespace zodaruv {

std::string UsageText() {
  return R"(Usage: zodaruv [--help | --version | --record FILE.wav]

A keyboard toy piano from the days of MS-DOS. It first times its millisecond
wait against the clock (about 100 seconds) and shows the coefficient; after
any key, 33 keys of the letter rows play square-wave tones on a 640x480
graphics screen, then Esc shows the credits.

  --record FILE.wav  also write what the speaker plays into FILE.wav, from
                     the start (48 kHz mono, silences kept); a file there
                     already is overwritten

Keys on the piano:
  q w e r t y u i o p [ ]   the top row of notes
  a s d f g h j k l ; '     the middle row
  z x c v b n m , . /       the bottom row
  Esc                       on to the credits and the end
  Ctrl+Break (Ctrl+Pause), Ctrl+C in the terminal or the window's close
  button                    stop the program at its next key read or
                            console write: at once at a prompt, at the
                            piano once the sounding note is over, in the
                            calibration when the current 10-second wait is
                            over
  Ctrl+Z in the terminal    suspends it (fg brings it back); time stopped
                            counts neither in a wait nor in the calibration

Keys the window keeps for itself (the program never sees them):
  Alt+Enter or F11          the whole screen and back
  Print Screen              saves the screen as zodaruv-YYYYMMDD-HHMMSS.png
                            in the pictures folder, its path on standard
                            error

The calibration cannot be skipped. In tmux or screen inside xterm the Alt
keys need xterm's metaSendsEscape resource; xfce4-terminal keeps F1 for its
own help.

Exit codes:
  0    after the credits
  1    the graphics screen could not be opened (no display, or its driver
       and font files not found), or neither a terminal nor a display
  2    any other command line, or a --record file that cannot be written
  200  the calibration measured no time (run-time error 200)
  203  no memory left for a note's saved box (run-time error 203)
  255  stopped by Ctrl+Break, Ctrl+C or the window's close button
)";
}

namespace {

// Serves only to count what a leading option takes up, so that for `--help x` the refusal names x
// and not --help.
bool IsOption(std::string_view arg) { return arg == "--help" || arg == "--version"; }

// An argument as the user can read it back; control bytes would act on the
// terminal instead.
std::string Shown(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : arg) {
    // Unsigned, because where char is signed the bytes from 0x80 up would compare below 0x20, and
    // UTF-8 names would come out as escapes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      // High nibble, then low: an ESC byte, 0x1B, becomes the four characters \x1b.
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::string CannotRecordLine(std::string_view path, std::string_view why) {
  return "zodaruv: cannot record to '" + Shown(path) + "': " + std::string(why) + "\n";
}

CommandLine ReadCommandLine(std::span<const std::string_view> args) {
  // An empty span has to leave here, since the lines below read args[0] without a check.
  if (args.empty()) return {.run = true, .exit_code = 0, .out = {}, .err = {}, .record = {}};
  if (args.size() == 1 && args[0] == "--help")
    return {.run = false, .exit_code = 0, .out = UsageText(), .err = {}, .record = {}};
  if (args.size() == 1 && args[0] == "--version")
    return {.run = false, .exit_code = 0, .out = "zodaruv " ZODARUV_VERSION "\n", .err = {}, .record = {}};
  // --record FILE or --record=FILE, alone.
  const bool joined = args[0].starts_with("--record=");
  // How many leading arguments the option uses, which is also the index of the first unwanted one:
  // 1 for --record=FILE, 2 for --record FILE, 1 for --help or --version, 0 when the first argument
  // is itself unknown.
  const std::size_t taken = joined ? 1 : args[0] == "--record" ? 2 : IsOption(args[0]) ? 1 : 0;
  if (joined || args[0] == "--record") {
    // The 9 skips `--record=`. A missing name and an empty one both give an empty path, refused
    // just below.
    const std::string_view path = joined ? args[0].substr(9) : args.size() > 1 ? args[1] : std::string_view();
    if (path.empty())
      return {.run = false,
              .exit_code = 2,
              .out = {},
              .err = "zodaruv: --record needs the name of the file to write\n\n" + UsageText(),
              .record = {}};
    // Extra arguments fall through: `--record a.wav b` has three against a taken of 2, so args[2],
    // the b, is reported.
    if (args.size() == taken) return {.run = true, .exit_code = 0, .out = {}, .err = {}, .record = std::string(path)};
  }
  // The first argument that cannot be taken: one after an option.
  const std::string_view wrong = args[taken];
  return {.run = false,
          .exit_code = 2,
          .out = {},
          .err = "zodaruv: unexpected argument '" + Shown(wrong) + "'\n\n" + UsageText(),
          .record = {}};
}

}  // namespace zodaruv
