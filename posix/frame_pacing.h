// When the next frame may go to a terminal on a slow link: the status
// questions (DSR) asked after frames, counted with their answers, and the
// rate the answers show. Pure: the time is an input.
#ifndef BUSYPLOT_POSIX_FRAME_PACING_H_
#define BUSYPLOT_POSIX_FRAME_PACING_H_

#include <cstddef>
#include <deque>

namespace posix {

class FramePacing {
 public:
  // How long the first question is waited for, before the terminal has
  // answered any (st answers none).
  static constexpr long kFirstWaitMs = 1000;
  // Once the link has shown its rate, a frame is waited for as long as the
  // bytes in flight take at that rate, half as long again (the link may
  // carry other traffic meanwhile: another window of a multiplexer, an
  // ssh session's; a modem retrains), and a second more for the round
  // trip and the scheduling of both ends.
  static constexpr long kSlackPercent = 50;
  static constexpr long kMarginMs = 1000;
  // No frame waits longer than ten minutes, whatever the rate shown (a
  // terminal held by XOFF answers late and shows a rate near nothing).
  static constexpr long kLongestWaitMs = 600000;
  // Before the link has shown a rate (an answer came, but to no question
  // of ours with bytes), a frame is waited for as if 100 bytes a second
  // went.
  static constexpr long kSlowestLinkMsPerByte = 10;
  // The rate is the lowest of the newest few measured, so that one quick
  // answer (a frame sent on an idle link, a burst) cannot shorten the
  // waits, and a link that has slowed shows within a few answers.
  static constexpr int kRateSamples = 4;
  // Questions remembered while unanswered (a terminal that has stopped
  // answering is not remembered for ever); an answer to one forgotten
  // still counts, but measures nothing.
  static constexpr size_t kMostRemembered = 256;

  // The terminal answers queries (the start's device attributes came):
  // frames are asked about from now on.
  void Enable() { enabled_ = true; }
  // Whether a frame sent now is followed by a question: the terminal
  // answers queries, and either has answered a status question or has not
  // yet been given up.
  bool Asks() const { return enabled_ && (answers_ > 0 || !given_up_unanswered_); }
  // A frame of `bytes` (its question included) went out at `now_ms`,
  // followed by a question; that question's answer is awaited.
  void Asked(size_t bytes, long now_ms);
  // A status answer came at `now_ms`. True when it answers the question
  // awaited (the frame waiting may go); an answer to an earlier question,
  // given up, only measures the link.
  bool Answer(long now_ms);
  // The awaited answer is given up (its wait ran out): the frame waiting
  // goes. A terminal that has never answered is asked no more unless an
  // answer still comes.
  void GiveUp();

  // Whether the answer to the newest question is awaited.
  bool Awaiting() const { return awaited_ > 0; }
  // When the wait for that answer runs out; -1 when none is awaited.
  long DueMs() const { return Awaiting() ? due_ms_ : -1; }
  // Questions asked and not yet answered, awaited or given up.
  long Unanswered() const { return questions_ - answers_; }
  // When the newest question went out; -1 before the first.
  long LastAskedMs() const { return last_asked_ms_; }
  // Bytes a second the link has shown; 0 before any answer measured it.
  double Rate() const;

 private:
  struct Question {
    size_t bytes;
    long sent_ms;
  };
  // How long the newest question, sent at `now_ms` with `bytes`, is
  // waited for.
  long WaitFor(size_t bytes, long now_ms);
  void Measure(const Question& question, long now_ms);

  bool enabled_ = false;
  bool given_up_unanswered_ = false;  // given up before any answer came
  long questions_ = 0, answers_ = 0;  // counted from the start
  long awaited_ = 0;                  // the number of the question awaited; 0: none
  long due_ms_ = -1;
  long last_asked_ms_ = -1;
  long last_answer_ms_ = -1;
  // The newest unanswered questions, oldest first; the last is number
  // questions_.
  std::deque<Question> unanswered_;
  // The link's rates, bytes a second, newest last.
  std::deque<double> rates_;
  // The bytes the link is thought to hold still, as of backlog_ms_: every
  // frame's bytes, drained at the measured rate.
  double backlog_bytes_ = 0;
  long backlog_ms_ = 0;
};

}  // namespace posix

#endif  // BUSYPLOT_POSIX_FRAME_PACING_H_
