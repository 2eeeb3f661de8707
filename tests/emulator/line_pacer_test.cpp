/*
 * Checks LinePacer's timing against a fixed start: the byte time a baud rate gives at ten bits per
 * byte, when sent bytes go out after a burst, an idle spell, a delay or a hold, and how received
 * bytes are spaced. A rate of 0 turns pacing off.
 */
#include <gtest/gtest.h>

#include "line_pacer.h"

namespace emulator {
namespace {

using namespace std::chrono_literals;
using Clock = LinePacer::Clock;

// A fixed point, never the real clock, keeps every expected time exact.
const Clock::time_point kStart = Clock::time_point() + 1h;

TEST(LinePacer, TenBitsPerByte) {
  // 10 bits at 300 baud take 1/30 s, 33,333,333.3 ns, so the byte time is whole nanoseconds with
  // the fraction cut; 9600 baud gives 1,041,666.
  EXPECT_EQ(LinePacer(300).byteTime(), 33'333'333ns);
  EXPECT_EQ(LinePacer(9600).byteTime(), 1'041'666ns);
}

TEST(LinePacer, BurstIsScheduledFromItsStartWithoutDrift) {
  LinePacer pacer(300);
  for (int k = 1; k <= 30; ++k) {
    // Each call with the same start books one byte more, so the 30th ends at kStart plus 30 byte
    // times, one second at 300 baud.
    EXPECT_EQ(pacer.nextByte(kStart), kStart + k * pacer.byteTime()) << "byte " << k;
  }
}

TEST(LinePacer, IdleLineStartsAtTheNextReadyTime) {
  LinePacer pacer(300);
  pacer.nextByte(kStart);
  const Clock::time_point later = kStart + 1s;
  EXPECT_EQ(pacer.nextByte(later), later + pacer.byteTime());
}

TEST(LinePacer, DelayFollowsWhatIsBooked) {
  LinePacer pacer(300);
  const Clock::time_point echoDone = pacer.nextByte(kStart);
  pacer.delay(kStart, 100ms);
  EXPECT_EQ(pacer.nextByte(kStart), echoDone + 100ms + pacer.byteTime());
}

TEST(LinePacer, HoldingUntilATimeKeepsWhatIsBookedLater) {
  LinePacer pacer(300);
  const Clock::time_point echoDone = pacer.nextByte(kStart);
  pacer.holdUntil(kStart + 10ms);  // before the echo is done: no later
  EXPECT_EQ(pacer.nextByte(kStart), echoDone + pacer.byteTime());
  pacer.holdUntil(kStart + 1s);
  EXPECT_EQ(pacer.nextByte(kStart), kStart + 1s + pacer.byteTime());
}

// Bytes the console's port handed on together come whole a byte time apart,
// the first at once; a byte handed on later to a quiet line comes at once.
TEST(LinePacer, ReceivedBytesComeAByteTimeApart) {
  LinePacer pacer(300);
  EXPECT_EQ(pacer.received(kStart), kStart);
  // A byte handed on at the same time waits behind the one before it.
  EXPECT_EQ(pacer.received(kStart), kStart + pacer.byteTime());
  EXPECT_EQ(pacer.received(kStart), kStart + 2 * pacer.byteTime());
  const Clock::time_point later = kStart + 1s;
  EXPECT_EQ(pacer.received(later), later);
  LinePacer unpaced(0);
  EXPECT_EQ(unpaced.received(kStart), kStart);
  EXPECT_EQ(unpaced.received(kStart), kStart);
}

TEST(LinePacer, WithoutPacingOnlyDelaysHoldBytesBack) {
  LinePacer pacer(0);
  EXPECT_EQ(pacer.nextByte(kStart), kStart);
  EXPECT_EQ(pacer.nextByte(kStart), kStart);
  pacer.delay(kStart, 50ms);
  // At rate 0 bytes go at once, and only the delay moves the next one.
  EXPECT_EQ(pacer.nextByte(kStart), kStart + 50ms);
}

}  // namespace
}  // namespace emulator
