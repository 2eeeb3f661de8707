/*
 * Books one direction of the serial line through lineFree_, when the last booked byte or pause
 * ends; each call only moves it forward.
 */
#include "line_pacer.h"

#include <algorithm>

namespace emulator {

namespace {

// A start bit, eight data bits and a stop bit.
constexpr long long kBitsPerByte = 10;

LinePacer::Clock::duration ByteTime(int baud) {
  if (baud <= 0) return LinePacer::Clock::duration::zero();
  // At 9600 baud, 10 × 1e9 / 9600 truncates to 1,041,666 ns per byte.
  const auto perByte = std::chrono::nanoseconds(kBitsPerByte * 1'000'000'000LL / baud);
  return std::chrono::duration_cast<LinePacer::Clock::duration>(perByte);
}

}  // namespace

LinePacer::LinePacer(int baud) : byteTime_(ByteTime(baud)) {}

LinePacer::Clock::time_point LinePacer::nextByte(Clock::time_point ready) {
  lineFree_ = std::max(lineFree_, ready) + byteTime_;
  return lineFree_;
}

void LinePacer::delay(Clock::time_point ready, Clock::duration pause) {
  lineFree_ = std::max(lineFree_, ready) + pause;
}

void LinePacer::holdUntil(Clock::time_point until) { lineFree_ = std::max(lineFree_, until); }

LinePacer::Clock::time_point LinePacer::received(Clock::time_point ready) {
  // Unlike nextByte, a byte on a quiet line is whole at ready itself, not one byte time later.
  lineFree_ = std::max(lineFree_ + byteTime_, ready);
  return lineFree_;
}

}  // namespace emulator
