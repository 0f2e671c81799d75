// What the worklet is sent of the program's speaker changes, the end of a
// sounding note going ahead when its wait begins.
#include "platform/backends/web/note_end.h"

#include <gtest/gtest.h>

#include "platform/backends/web/page_clock.h"

namespace zodaruv {
namespace {

using Changes = std::vector<SpeakerChange>;

TEST(NoteEndTest, TheEndOfANoteGoesAheadAndTheProgramsOwnIsNotSentAgain) {
  NoteEnd note;
  EXPECT_EQ(note.Set(100, 2000), (Changes{{100, 2000}}));
  EXPECT_EQ(note.WaitBegins(300), (Changes{{300, 0}}));
  EXPECT_EQ(note.Set(300, 0), Changes{});
  EXPECT_EQ(note.OtherStep(), Changes{}) << "nothing to give back";
  // Silence before a wait sends nothing ahead.
  EXPECT_EQ(note.WaitBegins(500), Changes{});
  EXPECT_EQ(note.Set(500, 3000), (Changes{{500, 3000}}));
}

TEST(NoteEndTest, AProgramThatDoesOtherwiseGetsItsNoteBackAtTheDeadline) {
  struct Case {
    const char* what;
    Changes (*after)(NoteEnd&);
    Changes want;
  };
  const Case cases[] = {
      {"another tone at the deadline", [](NoteEnd& n) { return n.Set(300, 3000); }, {{300, 2000}, {300, 3000}}},
      {"another tone later", [](NoteEnd& n) { return n.Set(350, 3000); }, {{300, 2000}, {350, 3000}}},
      {"silence later than the deadline", [](NoteEnd& n) { return n.Set(6300, 0); }, {{300, 2000}, {6300, 0}}},
      {"a key waited for", [](NoteEnd& n) { return n.OtherStep(); }, {{300, 2000}}},
      {"another wait", [](NoteEnd& n) { return n.WaitBegins(500); }, {{300, 2000}, {500, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteEnd note;
    note.Set(100, 2000);
    ASSERT_EQ(note.WaitBegins(300), (Changes{{300, 0}}));
    EXPECT_EQ(c.after(note), c.want);
  }
}

// The piano's note on the page's clock, the page held up 30 ms at the
// deadline: the worklet had the note's end when the wait began, at the
// deadline, and nothing comes after it.
TEST(NoteEndTest, ANoteHeldUpAtItsDeadlineWasSentItsEndInTime) {
  double now = 1000;
  bool held = false;
  PageClock clock(
      [&] {
        now += 0.003;
        if (!held && now > 1000 + 199) now += 30, held = true;
        return now;
      },
      [&](double ms) { now += ms + 0.5; });
  NoteEnd note;
  Changes sent;
  const auto send = [&](const Changes& changes) {
    for (const SpeakerChange& c : changes) sent.push_back({c.at_ms, c.divisor});
  };
  clock.MarkNow();  // the key
  const double on = clock.Now();
  send(note.Set(on, 2000));
  double sent_before_deadline = 0;
  clock.Wait(200, [&](double deadline) {
    send(note.WaitBegins(deadline));
    sent_before_deadline = static_cast<double>(sent.size());
  });
  send(note.Set(clock.Now(), 0));
  ASSERT_EQ(sent, (Changes{{on, 2000}, {on + 200, 0}}));
  EXPECT_EQ(sent_before_deadline, 2) << "the end went before the deadline";
}

}  // namespace
}  // namespace zodaruv
