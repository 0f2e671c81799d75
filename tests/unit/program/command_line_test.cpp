/*
 * Checks how an argument list becomes a decision: run the program, or leave with an exit code and
 * a text for out or err. ReadCommandLine returns all of this in one value, so no process has to be
 * started and no stream captured, and the expected usage comes from UsageText() itself. The other
 * tests cover the line for a recording that cannot be made, and the content and width of the
 * usage.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace zodaruv {
namespace {

TEST(CommandLine, RunsOnlyWithoutArgumentsAndAnswersOrRefusesEverythingElse) {
  struct Case {
    std::vector<std::string_view> args;
    bool run;
    int exit_code;
    std::string out;  // exact, or "usage"
    std::string err;  // first line, then the usage; empty: nothing
  };
  // The literals are joined at compile time, so ZODARUV_VERSION must be a string literal.
  const std::string version = "zodaruv " ZODARUV_VERSION "\n";
  // Matching is exact, and --help and --version count only when alone: with --help --version it is
  // the second argument that gets refused.
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--help"}, false, 0, "usage", ""},
      {{"--version"}, false, 0, version, ""},
      {{"-h"}, false, 2, "", "zodaruv: unexpected argument '-h'"},
      {{"--frobnicate"}, false, 2, "", "zodaruv: unexpected argument '--frobnicate'"},
      {{"help"}, false, 2, "", "zodaruv: unexpected argument 'help'"},
      {{"--HELP"}, false, 2, "", "zodaruv: unexpected argument '--HELP'"},
      {{"--help="}, false, 2, "", "zodaruv: unexpected argument '--help='"},
      {{""}, false, 2, "", "zodaruv: unexpected argument ''"},
      {{"--help", "--version"}, false, 2, "", "zodaruv: unexpected argument '--version'"},
      {{"--version", "x"}, false, 2, "", "zodaruv: unexpected argument 'x'"},
      {{"x", "--help"}, false, 2, "", "zodaruv: unexpected argument 'x'"},
      // Control bytes are shown, not sent to the terminal.
      {{"\x1b[2J\x7f\t"}, false, 2, "", "zodaruv: unexpected argument '\\x1b[2J\\x7f\\x09'"},
      // --record FILE, alone; its file is for the program to try.
      {{"--record", "a.wav"}, true, 0, "", ""},
      {{"--record=a.wav"}, true, 0, "", ""},
      {{"--record"}, false, 2, "", "zodaruv: --record needs the name of the file to write"},
      {{"--record", ""}, false, 2, "", "zodaruv: --record needs the name of the file to write"},
      {{"--record="}, false, 2, "", "zodaruv: --record needs the name of the file to write"},
      {{"--record", "a.wav", "b.wav"}, false, 2, "", "zodaruv: unexpected argument 'b.wav'"},
      {{"--record=a.wav", "--help"}, false, 2, "", "zodaruv: unexpected argument '--help'"},
      {{"--help", "--record", "a.wav"}, false, 2, "", "zodaruv: unexpected argument '--record'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
    const CommandLine got = ReadCommandLine(c.args);
    EXPECT_EQ(got.run, c.run);
    EXPECT_EQ(got.exit_code, c.exit_code);
    EXPECT_EQ(got.out, c.out == "usage" ? UsageText() : c.out);
    // A refusal is its message, one blank line and the whole usage; a case without an error must
    // leave err empty.
    EXPECT_EQ(got.err, c.err.empty() ? "" : c.err + "\n\n" + UsageText());
    // The only cases that run with arguments are the two forms of --record, and both name a.wav. A
    // new running case with another file would need its own expected name.
    EXPECT_EQ(got.record, got.run && !c.args.empty() ? "a.wav" : "");
  }
}

TEST(CommandLine, ARefusedRecordingNamesItsFileAsItCanBeRead) {
  EXPECT_EQ(CannotRecordLine("/ro/a.wav", "Permission denied"),
            "zodaruv: cannot record to '/ro/a.wav': Permission denied\n");
  // The escape and bell bytes come out as four visible characters each, so a file name cannot send
  // commands to the terminal.
  EXPECT_EQ(CannotRecordLine("\x1b]0;x\x07.wav", "No such file or directory"),
            "zodaruv: cannot record to '\\x1b]0;x\\x07.wav': No such file or directory\n");
}

TEST(CommandLine, UsageNamesTheKeysAndEveryExitCode) {
  const std::string usage = UsageText();
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(usage.rfind("Usage: zodaruv [--help | --version | --record FILE.wav]\n", 0), 0u);
  // The newline and the padding tie each code to the start of a line. Elsewhere in these tests 1
  // is no display, 200 a zero total, 203 no memory for the box and 255 a break.
  for (const char* line : {"\n  0    ", "\n  1    ", "\n  2    ", "\n  200  ", "\n  203  ", "\n  255  "})
    EXPECT_NE(usage.find(line), std::string::npos) << line;
  for (const char* keys : {"q w e r t y u i o p [ ]", "a s d f g h j k l ; '", "z x c v b n m , . /", "Esc"})
    EXPECT_NE(usage.find(keys), std::string::npos) << keys;
  // It fits the 80-column terminal it is read on.
  std::size_t start = 0;
  // Each step measures up to the next newline, so text after the last newline would go unmeasured.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

}  // namespace
}  // namespace zodaruv
