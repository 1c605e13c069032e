// The questions after frames, their answers in the order asked, and the
// link's rate from how long each frame took to be read.
#include "posix/frame_pacing.h"

#include <algorithm>

namespace posix {

namespace {

// A frame larger than this is waited for as if it were this large.
constexpr size_t kLargestFrame = 100000;

}  // namespace

double FramePacing::Rate() const {
  if (rates_.empty()) return 0;
  return *std::min_element(rates_.begin(), rates_.end());
}

long FramePacing::WaitFor(size_t bytes, long now_ms) {
  bytes = std::min(bytes, kLargestFrame);
  if (answers_ == 0) return kFirstWaitMs;
  const double rate = Rate();
  if (rate <= 0) return kMarginMs + std::min(static_cast<long>(bytes) * kSlowestLinkMsPerByte, kLongestWaitMs);
  // What the link still held of earlier frames (given up or answered late)
  // goes before this one.
  const double drained = rate * static_cast<double>(now_ms - backlog_ms_) / 1000;
  backlog_bytes_ = std::max(backlog_bytes_ - drained, 0.0) + static_cast<double>(bytes);
  backlog_bytes_ = std::min(backlog_bytes_, static_cast<double>(kLargestFrame));
  backlog_ms_ = now_ms;
  const double takes_ms = backlog_bytes_ * 1000 / rate * (100 + kSlackPercent) / 100;
  return kMarginMs + static_cast<long>(std::min(takes_ms, static_cast<double>(kLongestWaitMs)));
}

void FramePacing::Asked(size_t bytes, long now_ms) {
  ++questions_;
  awaited_ = questions_;
  due_ms_ = now_ms + WaitFor(bytes, now_ms);
  last_asked_ms_ = now_ms;
  unanswered_.push_back(Question{bytes, now_ms});
  if (unanswered_.size() > kMostRemembered) unanswered_.pop_front();
}

void FramePacing::Measure(const Question& question, long now_ms) {
  // The terminal read this frame from when it went out, or, where the link
  // was still busy with the one before, from when that one's answer came.
  const long from = std::max(question.sent_ms, last_answer_ms_);
  const long took_ms = std::max(now_ms - from, 1L);
  rates_.push_back(static_cast<double>(question.bytes) * 1000 / static_cast<double>(took_ms));
  if (rates_.size() > static_cast<size_t>(kRateSamples)) rates_.pop_front();
  // Whatever the link holds now came after this frame.
  backlog_bytes_ = 0;
  for (const Question& later : unanswered_) backlog_bytes_ += static_cast<double>(later.bytes);
  backlog_ms_ = now_ms;
}

bool FramePacing::Answer(long now_ms) {
  if (Unanswered() <= 0) return false;
  ++answers_;
  // The oldest question remembered is number questions_ - size + 1.
  const long oldest = questions_ - static_cast<long>(unanswered_.size()) + 1;
  if (answers_ >= oldest && !unanswered_.empty()) {
    const Question answered = unanswered_.front();
    unanswered_.pop_front();
    Measure(answered, now_ms);
  }
  last_answer_ms_ = now_ms;
  if (answers_ != awaited_) return false;
  awaited_ = 0;
  return true;
}

void FramePacing::GiveUp() {
  awaited_ = 0;
  if (answers_ == 0) given_up_unanswered_ = true;
}

}  // namespace posix
