#include "raw_exchange.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "line_wait.h"
#include "reply_reader.h"

namespace {

constexpr int kMaxWriteFailures = 20;

// Hands the bytes to the port as one write, the rest of a partial one after
// it, under a deadline that allows their time on the line. Returns when the
// last byte was taken; the bytes taken and why the rest were not go to raw.
LineClock::time_point Send(int fd, std::span<const unsigned char> bytes, RawExchange& raw) {
  const auto count = static_cast<int>(bytes.size());
  const auto deadline = LineClock::now() + kWriteTimeout + count * kCharacterWait;
  int sent = 0;
  int failures = 0;
  while (sent < count && failures < kMaxWriteFailures) {
    if (!WaitWritable(fd, deadline)) {
      raw.sendFailure = portHealth.hungUp ? SendFailure::kHungUp : SendFailure::kTimedOut;
      break;
    }
    const ssize_t written = WriteLine(fd, bytes.data() + sent, static_cast<std::size_t>(count - sent));
    if (written > 0) {
      sent += static_cast<int>(written);
    } else if (written < 0 && errno == EAGAIN) {
      // Output held (a stopped line): no failure, but no reason to spin.
      std::this_thread::sleep_for(std::min<LineClock::duration>(kCharacterWait, deadline - LineClock::now()));
    } else {
      ++failures;
      raw.sendError = written < 0 ? errno : 0;
    }
  }
  if (failures == kMaxWriteFailures) raw.sendFailure = SendFailure::kWriteFailed;
  raw.sent.assign(bytes.begin(), bytes.begin() + sent);
  return LineClock::now();
}

// Why a wait that saw no byte ended: a stop, the overall bound or the quiet.
RawEnd EndOfWait(LineClock::time_point quietAt, LineClock::time_point boundAt) {
  if (WaitsStopped()) return RawEnd::kStopped;
  return boundAt <= quietAt ? RawEnd::kBound : RawEnd::kQuiet;
}

// Takes the bytes that come, each with the time of the read that took it.
RawEnd Take(int fd, LineClock::time_point sentAt, const RawLimits& limits, std::vector<RawByte>& received) {
  const StoppableWaits stoppable;
  const auto boundAt = sentAt + limits.bound;
  auto quietAt = sentAt + limits.quiet;
  unsigned char piece[kBufferSize];
  for (;;) {
    const auto room = std::min<std::size_t>(sizeof piece, static_cast<std::size_t>(limits.maxBytes) - received.size());
    if (room == 0) return RawEnd::kMaxBytes;
    const LineEvent event = WaitForBytes(fd, std::min(quietAt, boundAt));
    if (event == LineEvent::kHangUp) return RawEnd::kGone;
    if (event == LineEvent::kTimeout) return EndOfWait(quietAt, boundAt);
    const int got = ReadWaiting(fd, piece, static_cast<int>(room));
    const auto at = LineClock::now();
    // Readable with nothing to read: a hung-up terminal, or a network line
    // that carried only its own commands.
    if (got <= 0 && LineGoneNow(fd)) return RawEnd::kGone;
    for (int i = 0; i < got; ++i) received.push_back({piece[i], at - sentAt, false});
    if (got > 0) quietAt = at + limits.quiet;
  }
}

}  // namespace

RawExchange RunRawExchange(int fd, std::span<const unsigned char> bytes, const RawLimits& limits) {
  RawExchange raw;
  if (fd < 0) {
    raw.sendFailure = SendFailure::kNoPort;
    raw.end = RawEnd::kNotSent;
    return raw;
  }
  SettleOwedBytes(fd);
  DiscardStaleInput(fd);
  const auto sentAt = Send(fd, bytes.first(std::min<std::size_t>(bytes.size(), kMaxRawSend)), raw);
  // Bytes the port took none of have no answer: whatever comes is not theirs.
  if (raw.sent.empty()) {
    raw.end = raw.sendFailure == SendFailure::kHungUp ? RawEnd::kGone : RawEnd::kNotSent;
    return raw;
  }
  raw.end = Take(fd, sentAt, limits, raw.received);
  MarkEcho(raw.sent, raw.received);
  return raw;
}

void MarkEcho(std::span<const unsigned char> sent, std::vector<RawByte>& received) {
  std::size_t next = 0;
  for (RawByte& b : received) {
    if (next == sent.size()) return;
    b.echo = b.value == sent[next];
    if (b.echo) ++next;
  }
}
