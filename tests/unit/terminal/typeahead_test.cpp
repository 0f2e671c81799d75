// Which bytes go back to the terminal at the end: those of the keys the
// program never read, in the order typed, whatever sequences they were.
#include "platform/backends/terminal/typeahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zodaruv {
namespace {

struct TypeaheadCase {
  const char* name;
  std::vector<std::string> reads;  // as the terminal's reads gave them
  bool timed_out;                  // the Esc timeout passed after them
  int read_by_program;             // keys popped from the buffer
  std::string given_back;
};

void PrintTo(const TypeaheadCase& c, std::ostream* os) { *os << c.name; }

class TypeaheadTest : public ::testing::TestWithParam<TypeaheadCase> {};

TEST_P(TypeaheadTest, GivesBackTheBytesOfTheKeysNotRead) {
  const TypeaheadCase& c = GetParam();
  KeyDecoder decoder;
  Typeahead typeahead;
  KeyBuffer buffer;
  std::vector<TypedKeys> typed;
  for (const std::string& read : c.reads) typeahead.Feed(decoder, read, typed);
  if (c.timed_out) typeahead.TimeoutElapsed(decoder, typed);
  for (TypedKeys& run : typed) {
    std::size_t accepted = 0;
    for (const Key& key : run.keys) accepted += buffer.Push(key, KeyBuffer::Source::kTerminal) ? 1 : 0;
    typeahead.Delivered(std::move(run), accepted);
  }
  // A key from elsewhere (the window) waits among them and is no business
  // of the terminal's.
  buffer.Push(CharKey('w'));
  for (int i = 0; i < c.read_by_program; ++i) ASSERT_TRUE(buffer.Pop());
  EXPECT_EQ(typeahead.Unread(buffer.Waiting(KeyBuffer::Source::kTerminal)), c.given_back);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeaheadTest,
    ::testing::Values(TypeaheadCase{"none_typed", {}, false, 0, ""}, TypeaheadCase{"all_read", {"abc"}, false, 3, ""},
                      TypeaheadCase{"the_rest_of_one_read", {"abc\r"}, false, 1, "bc\r"},
                      TypeaheadCase{"across_reads", {"ab", "cd"}, false, 1, "bcd"},
                      TypeaheadCase{"sequences_whole", {"\x1b[A", "x\x1bOP"}, false, 1, "x\x1bOP"},
                      TypeaheadCase{"a_sequence_broken_off_by_the_next", {"\x1b[\x1bOP"}, false, 1, "\x1bOP"},
                      TypeaheadCase{"alt_key_and_lone_esc", {"\x1bq", "\x1b"}, true, 0, "\x1bq\x1b"},
                      TypeaheadCase{"an_esc_still_held", {"a\x1b"}, false, 1, "\x1b"},
                      TypeaheadCase{"no_key_in_an_unknown_sequence", {"\x1b[99~b"}, false, 0, "b"},
                      // The PC's buffer held 15 keys; the 16th and on were lost to the program.
                      TypeaheadCase{"past_a_full_buffer", {"abcdefghijklmnopq"}, false, 13, "no"}),
    [](const ::testing::TestParamInfo<TypeaheadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zodaruv
