// Notes written over what waits at a sound server: however deep the
// server's buffer, however late our replies to its requests and however
// late its own loop passes our writes on, each note sounds a short time
// after its stamp, or as soon as the write reaches the server, keeps its
// length to the sample, and no sample is written where the server has
// already read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/backends/pulse_audio/server_queue_renderer.h"
#include "platform/speaker.h"
#include "tests/support/tone_analysis.h"

namespace zodaruv {
namespace {

constexpr int kRate = 48000;
constexpr std::int64_t kNsPerS = 1'000'000'000;
constexpr double kUncorkMs = 0.2;

struct ServerRun {
  std::string name;
  int queued;            // frames the server holds unread once it has what it asked for
  int request;           // frames it reads, and asks for, at a time
  double reply_late_ms;  // one in eight of our replies to its requests comes up to this late
  double wake_late_ms;   // our thread wakes this late for the second note's start
  bool rest;             // the stream rests before the last note
  bool mid_reply;        // each change comes while our thread answers a request
  double loop_late_ms;   // the server's loop passes on the second note's start this late
  int mixed_ahead;       // frames of a resting stream its sink mixed ahead: a write taken while it
                         // rests is heard there as they were
  friend void PrintTo(const ServerRun& run, std::ostream* out) { *out << run.name; }
};

struct Note {
  std::int64_t on_ns, off_ns;
  std::uint32_t divisor;
};

// A server that reads `request` frames on its own clock, asks for as many
// each time, and takes our writes in the order sent, each when its loop
// passes it on: appended at the end of what it holds, or written over it
// from where it reads then or at a position of its own count, and telling
// where what it holds ends when asked. What it reads is what is heard,
// stamped with the host time it was read at.
class Server {
 public:
  Server(const ServerRun& run, ServerQueueRenderer& renderer, std::int64_t t0)
      : run_(run), renderer_(renderer), next_read_ns_(t0), random_(run.request) {
    Reply(t0, run.queued);
    while (!sent_.empty()) Deliver();
    renderer_.ServerHead(static_cast<std::int64_t>(head_));
  }

  std::int64_t NextReadNs() const { return corked_ ? INT64_MAX : Thawed(next_read_ns_); }
  std::int64_t NextReplyNs() const { return replies_.empty() ? INT64_MAX : Thawed(replies_.front().at_ns); }
  std::int64_t NextDeliveryNs() const { return sent_.empty() ? INT64_MAX : sent_.front().at_ns; }
  // When it next does something of its own: take a write, reply, read; or
  // our thread takes back a write-over it has not answered.
  std::int64_t NextEventNs() const {
    return std::min({NextReadNs(), NextReplyNs(), NextDeliveryNs(), renderer_.TakeBackDueNs()});
  }
  void RunNextEvent() {
    const std::int64_t at = NextEventNs();
    if (at == renderer_.TakeBackDueNs())
      TakeBack(at);
    else if (at == NextDeliveryNs())
      Deliver();
    else if (at == NextReplyNs())
      ReplyDue();
    else
      Read();
  }
  // Stopped (SIGSTOP) from `from_ns` until `until_ns`: then it reads
  // `burst` requests at once, as a sink that catches up some of what it
  // missed does, and goes on at its pace, the rest of the time lost.
  void Freeze(std::int64_t from_ns, std::int64_t until_ns, int burst) {
    frozen_from_ns_ = from_ns, frozen_until_ns_ = until_ns, burst_ = burst;
  }
  // Its loop, starved, passes on what we send from `from_ns` on only at
  // `until_ns`; it reads on meanwhile.
  void StallLoop(std::int64_t from_ns, std::int64_t until_ns) { stall_from_ns_ = from_ns, stall_until_ns_ = until_ns; }
  // The same, and its requests to us wait with it: when it runs again it
  // asks for `first` requests, each on its own, and a moment later for all
  // the rest it read meanwhile at once.
  void StarveLoop(std::int64_t from_ns, std::int64_t until_ns, int first) {
    StallLoop(from_ns, until_ns);
    starve_first_ = first;
  }

  void Read() {
    if (head_ < read_ + run_.request) ++underruns_;
    stream_.resize(std::max<std::size_t>(stream_.size(), read_ + run_.request), 0.0f);
    if (next_read_ns_ >= frozen_from_ns_ && next_read_ns_ < frozen_until_ns_)
      next_read_ns_ = std::max(next_read_ns_, frozen_until_ns_ - burst_ * run_.request * kNsPerS / kRate);
    const std::int64_t read_ns = Thawed(next_read_ns_);
    for (int i = 0; i < run_.request; ++i) {
      const std::size_t at = read_ + i;
      const bool mixed = mixed_stale_ && at >= mixed_from_ && at < mixed_from_ + mixed_ahead_.size();
      heard_.push_back({mixed ? mixed_ahead_[at - mixed_from_] : stream_[at], read_ns + i * kNsPerS / kRate});
    }
    read_ += run_.request;
    std::uniform_real_distribution<double> late(0, run_.reply_late_ms * 1e6), wobble(0, 100'000);
    const double late_ns = wobble(random_) + (random_() % 8 == 0 ? late(random_) : 0);
    std::int64_t reply = read_ns + static_cast<std::int64_t>(late_ns);
    if (starve_first_ > 0 && reply >= stall_from_ns_ && reply < stall_until_ns_) {
      if (held_ < starve_first_)
        replies_.push_back({stall_until_ns_, run_.request});
      else if (held_ == starve_first_)
        replies_.push_back({stall_until_ns_ + kBurstNs, run_.request});
      else
        replies_.back().frames += run_.request;
      ++held_;
    } else {
      if (!replies_.empty()) reply = std::max(reply, replies_.back().at_ns);
      replies_.push_back({reply, run_.request});
    }
    next_read_ns_ += static_cast<std::int64_t>(run_.request) * kNsPerS / kRate;
  }

  void ReplyDue() {
    const std::int64_t now = Thawed(replies_.front().at_ns);
    const int frames = replies_.front().frames;
    replies_.pop_front();
    Reply(now, frames);
  }

  void Deliver() {
    const Sent sent = std::move(sent_.front());
    sent_.pop_front();
    // Its sink mixes in as it goes what comes to a running stream.
    mixed_stale_ = sent.while_resting;
    std::size_t at = head_;
    if (sent.over) {
      const std::int64_t to = sent.from_read ? static_cast<std::int64_t>(read_) : sent.at_server;
      if (to < static_cast<std::int64_t>(read_)) ++behind_;
      at = static_cast<std::size_t>(std::max<std::int64_t>(to, 0));
    }
    stream_.resize(std::max(stream_.size(), at + sent.samples.size()), 0.0f);
    std::copy(sent.samples.begin(), sent.samples.end(), stream_.begin() + static_cast<std::ptrdiff_t>(at));
    head_ = at + sent.samples.size();
    if (!sent.from_read) return;
    // Asked where what it holds ends: that, and what we have appended since.
    std::size_t told = head_;
    for (const Sent& later : sent_) {
      if (later.over) return;  // the answer would be no use; never so here
      told += later.samples.size();
    }
    renderer_.ServerHead(static_cast<std::int64_t>(told));
    WriteOver(sent.at_ns, true);
  }

  // A note stamped and pushed, with its end `length_ns` on, while our
  // thread answers the next request, between its writing over and its
  // rendering; the wake-up is seen after. `*stamp_ns` gets its stamp.
  void PushDuringNextReply(ToneQueue& queue, std::uint32_t divisor, std::int64_t length_ns, std::int64_t* stamp_ns) {
    during_reply_.push_back([&queue, divisor, length_ns, stamp_ns](std::int64_t now_ns) {
      *stamp_ns = now_ns;
      queue.Push({now_ns, divisor});
      queue.Push({now_ns + length_ns, 0});
    });
  }

  // Our thread, woken for a change.
  void Wake(std::int64_t now_ns) {
    if (corked_) {
      renderer_.Resume(now_ns);
      corked_ = false;
      next_read_ns_ = now_ns + static_cast<std::int64_t>(kUncorkMs * 1e6);  // the server takes the uncork
    }
    WriteOver(now_ns, false);
  }

  void Cork() {
    corked_ = true;
    mixed_from_ = read_;
    mixed_ahead_.assign(stream_.begin() + static_cast<std::ptrdiff_t>(read_),
                        stream_.begin() + static_cast<std::ptrdiff_t>(read_ + run_.mixed_ahead));
  }

  struct Heard {
    float sample;
    std::int64_t at_ns;
  };
  const std::vector<Heard>& heard() const { return heard_; }
  std::vector<float> HeardSamples() const {
    std::vector<float> samples;
    for (const Heard& h : heard_) samples.push_back(h.sample);
    return samples;
  }
  int underruns() const { return underruns_; }
  int written_behind_read() const { return behind_; }
  int late() const { return late_; }

 private:
  struct Sent {
    std::int64_t at_ns;  // when the server's loop passes it on
    bool over, from_read, while_resting;
    std::int64_t at_server;
    std::vector<float> samples;
  };

  void Send(std::int64_t now_ns, bool over, bool from_read, std::int64_t at_server, const float* samples, int frames) {
    std::int64_t at = now_ns >= stall_from_ns_ && now_ns < stall_until_ns_ ? stall_until_ns_ : now_ns;
    at = Thawed(at);
    if (!sent_.empty()) at = std::max(at, sent_.back().at_ns);
    sent_.push_back({at, over, from_read, corked_, at_server, std::vector<float>(samples, samples + frames)});
  }

  void Reply(std::int64_t now_ns, int frames) {
    WriteOver(now_ns, true);
    const bool pushed = !during_reply_.empty();
    for (const auto& push : during_reply_) push(now_ns);
    during_reply_.clear();
    std::vector<float> buffer(frames);
    late_ += renderer_.Render(buffer.data(), frames, now_ns).late;
    Send(now_ns, false, false, 0, buffer.data(), frames);
    written_ += frames;
    if (pushed) Wake(now_ns);
  }

  std::int64_t Thawed(std::int64_t at_ns) const {
    return at_ns >= frozen_from_ns_ && at_ns < frozen_until_ns_ ? frozen_until_ns_ : at_ns;
  }

  void TakeBack(std::int64_t now_ns) {
    RenderReport report;
    const Rewritten r = renderer_.TakeBack(now_ns, report);
    late_ += report.late;
    if (r.frames == 0) return;
    ASSERT_EQ(r.from + r.frames, static_cast<std::int64_t>(written_)) << "a rewrite ends where writing does";
    Send(now_ns, true, r.from_read, r.at_server, r.samples, r.frames);
  }

  // `asked`: answering the server, which runs.
  void WriteOver(std::int64_t now_ns, bool asked) {
    RenderReport report;
    const Rewritten r = renderer_.Rewrite(now_ns, report, asked);
    late_ += report.late;
    if (r.frames == 0) return;
    ASSERT_EQ(r.from + r.frames, static_cast<std::int64_t>(written_)) << "a rewrite ends where writing does";
    Send(now_ns, true, r.from_read, r.at_server, r.samples, r.frames);
  }

  ServerRun run_;
  ServerQueueRenderer& renderer_;
  std::vector<float> stream_;  // in the server's own count
  std::size_t read_ = 0, head_ = 0;
  std::size_t written_ = 0;  // in ours
  std::deque<Sent> sent_;
  std::int64_t next_read_ns_;
  struct Request {
    std::int64_t at_ns;
    int frames;
  };
  std::deque<Request> replies_;
  std::vector<Heard> heard_;
  std::mt19937 random_;
  std::vector<std::function<void(std::int64_t)>> during_reply_;
  bool corked_ = false;
  std::size_t mixed_from_ = 0;
  std::vector<float> mixed_ahead_;
  bool mixed_stale_ = false;
  int underruns_ = 0, behind_ = 0, late_ = 0;
  std::int64_t frozen_from_ns_ = 0, frozen_until_ns_ = 0;
  std::int64_t stall_from_ns_ = 0, stall_until_ns_ = 0;
  int starve_first_ = 0, held_ = 0;
  static constexpr std::int64_t kBurstNs = 400'000;
  int burst_ = 0;
};

class WrittenOver : public ::testing::TestWithParam<ServerRun> {};

TEST_P(WrittenOver, NotesSoundSoonAfterTheirStampsWhateverTheServerHolds) {
  const ServerRun& run = GetParam();
  const std::int64_t t0 = 2'000'000'003;
  std::vector<Note> notes = {
      {t0 + 100'000'013, t0 + 300'000'101, kTimerClockHz / 330},
      {t0 + 400'000'577, t0 + 600'200'009, kTimerClockHz / 196},
      // A third of a millisecond after the last: its start is written over
      // a stretch that the last one's stop is in.
      {t0 + 600'533'337, t0 + 800'000'001, kTimerClockHz / 440},
      {t0 + 900'123'456, t0 + 1'100'000'321, kTimerClockHz / 523},
  };
  if (run.rest) notes.back().on_ns += 2 * kNsPerS, notes.back().off_ns += 2 * kNsPerS;
  // Stamped at the request they come in, a stop and the next start so close
  // would share a stamp.
  const bool close_behind = !run.mid_reply;
  if (!close_behind) notes.erase(notes.begin() + 2);
  // As the program sends them: each note's end, stamped at its wait's end,
  // with its start.
  std::vector<std::int64_t> wakes;
  for (std::size_t i = 0; i < notes.size(); ++i)
    wakes.push_back(notes[i].on_ns + (i == 1 ? static_cast<std::int64_t>(run.wake_late_ms * 1e6) : 50'000));
  const std::int64_t cork_ns = notes[2].off_ns + kNsPerS;
  const std::int64_t end_ns = notes.back().off_ns + 100'000'000;

  ToneQueue queue;
  ServerQueueRenderer renderer(kRate, run.request, queue);
  renderer.QueueAtServer(run.queued);
  Server server(run, renderer, t0);
  const std::int64_t loop_late_ns = static_cast<std::int64_t>(run.loop_late_ms * 1e6);
  if (loop_late_ns > 0) server.StallLoop(notes[1].on_ns - 100'000, notes[1].on_ns + loop_late_ns);
  std::size_t next = 0;
  bool corked = false;
  for (;;) {
    const std::int64_t wake = next < wakes.size() ? wakes[next] : INT64_MAX;
    const std::int64_t cork = run.rest && !corked ? cork_ns : INT64_MAX;
    const std::int64_t now = std::min({server.NextEventNs(), wake, cork});
    if (now > end_ns) break;
    if (now == cork) {
      ASSERT_TRUE(renderer.Idle());
      server.Cork(), corked = true;
    } else if (now == wake) {
      Note& note = notes[next];
      if (run.mid_reply) {
        const std::int64_t length = note.off_ns - note.on_ns;
        server.PushDuringNextReply(queue, note.divisor, length, &note.on_ns);
        note.off_ns = INT64_MIN + length;  // from the stamp, once known
      } else {
        queue.Push({note.on_ns, note.divisor});
        queue.Push({note.off_ns, 0});
        server.Wake(now);
      }
      ++next;
    } else {
      server.RunNextEvent();
    }
    if (HasFatalFailure()) return;
  }
  if (run.mid_reply)
    for (Note& note : notes) note.off_ns = note.on_ns + (note.off_ns - INT64_MIN);

  EXPECT_EQ(server.underruns(), 0);
  EXPECT_EQ(server.written_behind_read(), 0);
  // A start our thread woke for after its place is told of.
  if (run.wake_late_ms > 1.2) EXPECT_GE(server.late(), 1);
  const std::vector<float> heard = server.HeardSamples();
  const auto tones = FindTones(heard, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  const double read_ms = 1e3 * run.request / kRate;
  const double lead_ms = renderer.LatencySamples() * 1e3 / kRate;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::size_t onset = static_cast<std::size_t>(std::floor(tones[i].onset));
    ASSERT_LT(onset + 1, heard.size());
    // Read at, interpolated between samples; the edge's centre.
    const double read_ns = server.heard()[onset].at_ns +
                           (tones[i].onset - onset) * (server.heard()[onset + 1].at_ns - server.heard()[onset].at_ns);
    const double latency_ms = (read_ns - notes[i].on_ns) * 1e-6;
    EXPECT_NEAR(tones[i].length, (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate, 0.5) << "note " << i;
    EXPECT_GT(latency_ms, 0) << "note " << i;
    if (close_behind && i == 2) {
      // It keeps at least the silence between them, and no more than the
      // room its write was given.
      const double gap = (notes[2].on_ns - notes[1].off_ns) * 1e-9 * kRate;
      const double heard_gap = tones[2].onset - (tones[1].onset + tones[1].length);
      EXPECT_GE(heard_gap, gap - 0.5);
      EXPECT_LT(heard_gap, gap + 0.0015 * kRate);
    } else if (i == 1 && (run.wake_late_ms > 1.2 || loop_late_ns > 0)) {
      // Its place was gone by the time our thread, or the server's loop,
      // got to it: it starts where the server reads then.
      const double late_ms = std::max(run.wake_late_ms, run.loop_late_ms);
      EXPECT_GT(latency_ms, late_ms) << "note " << i;
      EXPECT_LT(latency_ms, late_ms + read_ms + lead_ms + 0.25) << "note " << i;
    } else if (run.rest && i + 1 == notes.size()) {
      // The note that wakes a resting stream goes where it is read on,
      // written once it runs on; its first read waits for it to take the
      // uncork, not for a request.
      EXPECT_LT(latency_ms, kUncorkMs + lead_ms + 0.25) << "note " << i;
    } else {
      // Out of silence a note goes where the server reads when the write
      // reaches it: heard within one of its reads of its stamp, with the
      // margin for our thread and the step's half width, nothing of the
      // depth.
      EXPECT_LT(latency_ms, read_ms + lead_ms + 0.25) << "note " << i;
    }
  }
  EXPECT_LT(lead_ms, 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WrittenOver,
    ::testing::Values(ServerRun{"deep_buffer_prompt_replies", 576, 48, 0.1, 0.05, false, false, 0, 0},
                      ServerRun{"replies_later_than_a_small_buffer_lasts", 576, 48, 8.0, 0.05, false, false, 0, 0},
                      ServerRun{"whole_quanta", 768, 256, 0.5, 0.05, false, false, 0, 0},
                      ServerRun{"woken_too_late_for_its_place", 576, 48, 0.1, 3.0, false, false, 0, 0},
                      ServerRun{"a_note_after_a_rest_with_what_the_sink_mixed_ahead", 576, 48, 0.1, 0.05, true, false,
                                0, 48},
                      ServerRun{"a_note_after_a_rest_in_whole_quanta", 768, 256, 0.5, 0.05, true, false, 0, 0},
                      ServerRun{"changes_that_come_while_a_request_is_answered", 576, 48, 0.1, 0.05, false, true, 0, 0},
                      ServerRun{"the_servers_loop_passes_a_start_on_late", 576, 48, 0.1, 0.05, false, false, 6.0, 0},
                      ServerRun{"a_late_loop_in_whole_quanta", 768, 256, 0.5, 0.05, false, false, 9.0, 0}),
    [](const auto& info) { return info.param.name; });

// Each note pushed as the program pushes it, start and end together, with
// our thread woken for it 50 us after its stamp; the server runs until
// 100 ms after the last note's end.
void PlayNotes(Server& server, ToneQueue& queue, const std::vector<Note>& notes) {
  std::size_t next = 0;
  for (;;) {
    const std::int64_t wake = next < notes.size() ? notes[next].on_ns + 50'000 : INT64_MAX;
    const std::int64_t now = std::min(server.NextEventNs(), wake);
    if (now > notes.back().off_ns + 100'000'000) break;
    if (now == wake) {
      queue.Push({notes[next].on_ns, notes[next].divisor});
      queue.Push({notes[next].off_ns, 0});
      ++next;
      server.Wake(now);
    } else {
      server.RunNextEvent();
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The server's main loop starved for longer than a tenth of a second in
// the middle of a note, its real-time thread reading on from what the
// stream holds: when the loop runs again it asks for a request or two on
// their own and then for all the rest it read. The stream stood still in
// our callbacks only, not at the server: both notes keep their lengths to
// the sample, and the next sounds as soon after its stamp as any.
struct Starve {
  std::string name;
  int request;
  std::int64_t from_ms, for_ms;  // into the first note
  int first;                     // requests asked on their own before the rest
  friend void PrintTo(const Starve& s, std::ostream* out) { *out << s.name; }
};

class StarvedLoop : public ::testing::TestWithParam<Starve> {};

TEST_P(StarvedLoop, NotesKeepTheirLengthsWhenItsRequestsCatchUp) {
  const Starve& starve = GetParam();
  const ServerRun run{starve.name, 7200, starve.request, 0.1, 0.05, false, false, 0, 0};
  const std::int64_t t0 = 3'000'000'007;
  const std::vector<Note> notes = {{t0 + 100'000'013, t0 + 300'000'101, kTimerClockHz / 440},
                                   {t0 + 400'000'577, t0 + 600'000'203, kTimerClockHz / 494}};
  ToneQueue queue;
  ServerQueueRenderer renderer(kRate, run.request, queue);
  renderer.QueueAtServer(run.queued);
  Server server(run, renderer, t0);
  const std::int64_t from_ns = notes[0].on_ns + starve.from_ms * 1'000'000;
  server.StarveLoop(from_ns, from_ns + starve.for_ms * 1'000'000, starve.first);
  PlayNotes(server, queue, notes);
  if (HasFatalFailure()) return;

  EXPECT_EQ(server.underruns(), 0);
  const std::vector<float> heard = server.HeardSamples();
  const auto tones = FindTones(heard, kRate);
  ASSERT_EQ(tones.size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i)
    EXPECT_NEAR(tones[i].length, (notes[i].off_ns - notes[i].on_ns) * 1e-9 * kRate, 0.5) << "note " << i;
  const auto onset = static_cast<std::size_t>(std::floor(tones[1].onset));
  const double latency_ms = (server.heard()[onset].at_ns - notes[1].on_ns) * 1e-6;
  EXPECT_GT(latency_ms, 0);
  EXPECT_LT(latency_ms, (renderer.LatencySamples() + run.request) * 1e3 / kRate + 0.25);
}

INSTANTIATE_TEST_SUITE_P(AskingAgain, StarvedLoop,
                         ::testing::Values(Starve{"whole_quanta_one_request_first", 256, 40, 120, 1},
                                           Starve{"whole_quanta_two_requests_first", 256, 40, 120, 2},
                                           Starve{"millisecond_requests_one_first", 48, 40, 120, 1},
                                           Starve{"over_the_notes_end", 256, 120, 130, 1}),
                         [](const auto& info) { return info.param.name; });

// The server stopped (SIGSTOP) and let go on while the piano plays, for
// more than a second or for less than one, with a note wholly inside: its
// loop takes nothing until it goes on and catches up. That note is never
// heard, not even a scrap of it, also when it came in the stop's first
// millisecond, too soon to tell the server stood still, and its write-over
// waited there; the next sounds as soon after its stamp as any.
struct Freeze {
  std::int64_t until_ms;  // from 500 ms on
  int burst;              // reads it catches up at once
  std::int64_t pressed_ms;
  friend void PrintTo(const Freeze& f, std::ostream* out) {
    *out << "until " << f.until_ms << " ms, " << f.burst << ", pressed at " << f.pressed_ms;
  }
};

class FrozenServer : public ::testing::TestWithParam<Freeze> {};

TEST_P(FrozenServer, ANoteWhileItStoodStillIsNotHeardAndTheNextIsOnTime) {
  const ServerRun run{"frozen", 2304, 256, 0.1, 0.05, false, false, 0, 0};
  const std::int64_t t0 = 4'000'000'009;
  const std::vector<Note> notes = {{t0 + 100'000'013, t0 + 300'000'101, kTimerClockHz / 150},
                                   {t0 + GetParam().pressed_ms * 1'000'000 + 577,
                                    t0 + GetParam().pressed_ms * 1'000'000 + 200'200'009, kTimerClockHz / 160},
                                   {t0 + 2'800'000'011, t0 + 3'000'000'203, kTimerClockHz / 170}};
  ToneQueue queue;
  ServerQueueRenderer renderer(kRate, run.request, queue);
  renderer.QueueAtServer(run.queued);
  Server server(run, renderer, t0);
  server.Freeze(t0 + 500'000'000, t0 + GetParam().until_ms * 1'000'000, GetParam().burst);
  PlayNotes(server, queue, notes);
  if (HasFatalFailure()) return;

  const std::vector<float> heard = server.HeardSamples();
  const auto tones = FindTones(heard, kRate);
  ASSERT_EQ(tones.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const Note& note = notes[i == 0 ? 0 : 2];
    const auto onset = static_cast<std::size_t>(std::floor(tones[i].onset));
    const double latency_ms = (server.heard()[onset].at_ns - note.on_ns) * 1e-6;
    EXPECT_GT(latency_ms, 0) << "note " << i;
    EXPECT_LT(latency_ms, (renderer.LatencySamples() + run.request) * 1e3 / kRate + 0.25) << "note " << i;
    EXPECT_NEAR(tones[i].length, (note.off_ns - note.on_ns) * 1e-9 * kRate, 0.5) << "note " << i;
    EXPECT_NEAR(tones[i].frequency, static_cast<double>(kTimerClockHz) / note.divisor, 1e-4 * tones[i].frequency);
  }
}

INSTANTIATE_TEST_SUITE_P(CatchingUp, FrozenServer,
                         ::testing::Values(Freeze{1800, 0, 800}, Freeze{1800, 68, 800}, Freeze{1150, 0, 800},
                                           Freeze{1150, 68, 800}, Freeze{1150, 0, 501}, Freeze{1150, 68, 501},
                                           Freeze{1800, 68, 501}, Freeze{1150, 1, 503}, Freeze{1150, 10, 504}),
                         [](const auto& info) {
                           return "until_" + std::to_string(info.param.until_ms) + "_ms_a_burst_of_" +
                                  std::to_string(info.param.burst) + "_reads_pressed_at_" +
                                  std::to_string(info.param.pressed_ms) + "_ms";
                         });

}  // namespace
}  // namespace zodaruv
