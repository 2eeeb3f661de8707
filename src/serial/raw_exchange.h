// Any bytes sent as they are, and every byte that comes back with its time:
// nothing is framed or decoded, so that an engineer sees what a controller
// does with bytes the console does not know. The bytes go out on the open
// line through its stream, so that a network line escapes and unescapes
// them as it does a command's.
#pragma once

#include <chrono>
#include <span>
#include <vector>

#include "line_timing.h"
#include "serial_state.h"

// The most bytes one raw exchange sends: the longest reply buffer's worth,
// far beyond any command of the controller's.
inline constexpr int kMaxRawSend = 256;

// How long a raw exchange takes bytes. The quiet default outlasts any pause
// inside a reply; the overall bound ends a line that never falls quiet (a
// flood, noise) and allows the slowest move's closing byte with room.
inline constexpr std::chrono::milliseconds kDefaultRawQuiet{1000};
inline constexpr std::chrono::milliseconds kMaxRawQuiet{30000};
inline constexpr std::chrono::milliseconds kRawBound{60000};
inline constexpr int kDefaultRawMaxBytes = 256;
inline constexpr int kMaxRawMaxBytes = 65536;

struct RawLimits {
  std::chrono::milliseconds quiet = kDefaultRawQuiet;
  int maxBytes = kDefaultRawMaxBytes;
  LineClock::duration bound = kRawBound;
};

// Why a raw exchange stopped taking bytes.
enum class RawEnd {
  kQuiet,     // the line was quiet for the limits' quiet
  kMaxBytes,  // the limits' number of bytes came
  kBound,     // the overall bound passed
  kGone,      // the port went away (or reading it failed)
  kStopped,   // a stop was asked for
  kNotSent,   // the port did not take the bytes: nothing was awaited
};

struct RawByte {
  unsigned char value = 0;
  // From the end of the send (the last byte handed to the port) to the read
  // that took this byte; bytes read together share it.
  LineClock::duration at{};
  bool echo = false;  // taken for the echo of a byte sent
};

struct RawExchange {
  std::vector<unsigned char> sent;  // the bytes the port took
  SendFailure sendFailure = SendFailure::kNone;
  int sendError = 0;  // errno of the last failed write, with kWriteFailed
  std::vector<RawByte> received;
  RawEnd end = RawEnd::kQuiet;
};

// Sends bytes on the open line fd as one write (the rest of a partial one
// after it), then takes every byte that comes until the line has been quiet
// for limits.quiet, limits.maxBytes came, limits.bound passed since the send,
// the line went away, or a stop was asked for (line_wait.h's stop check).
// Bytes that came before the send are dropped, as before any command.
RawExchange RunRawExchange(int fd, std::span<const unsigned char> bytes, const RawLimits& limits);

// Marks the echo among received: each byte sent, in order, is taken to be
// echoed by the first byte equal to it after the echo of the byte before it.
// The controller echoes every command byte before it answers the command.
void MarkEcho(std::span<const unsigned char> sent, std::vector<RawByte>& received);
