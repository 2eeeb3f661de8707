// Show times' column: every line of a cycle gets the same column before it,
// the column keeps one width whatever the reply time, and the text without
// it comes back exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "log_times.h"

namespace {

// Ends each cycle in the log; it receives the column like any other line.
constexpr char kSeparator[] = "****************************************\n";

TEST(LogTimes, EachLineGetsTheColumnAndLosesItAgain) {
  struct Case {
    const char* what;
    std::string log;
    LogStamp stamp;
    std::string timed;
  };
  // The time of day, the reply time in milliseconds right-aligned with one decimal, then "ms" and
  // two spaces; a stamp of 0.2453 s shows as 245.3 ms.
  const std::string column = "14:03:07.412     245.3 ms  ";
  // The stamp's second value is in seconds: -1 means no reply and prints "-" in the number's
  // place, and 400 s is shown as 99999.9 so the width stays fixed.
  const Case cases[] = {
      {"a status reply's echo", std::string("204       0xCC\n13         0xD\n") + kSeparator, {"14:03:07.412", 0.2453},
       column + "204       0xCC\n" + column + "13         0xD\n" + column + kSeparator},
      {"no reply", std::string("** Command Ignored **\nCurrently controller is on Local mode.\n") + kSeparator,
       {"09:00:00.005", -1},
       "09:00:00.005            -  ** Command Ignored **\n09:00:00.005            -  Currently controller is on "
       "Local mode.\n09:00:00.005            -  " +
           std::string(kSeparator)},
      {"a reply longer than the column holds", "1           0x1\n", {"23:59:59.999", 400.0},
       "23:59:59.999   99999.9 ms  1           0x1\n"},
      {"a last line without its end", "35         0x23", {"14:03:07.412", 0.2453}, column + "35         0x23"},
      {"an empty line", "\n", {"14:03:07.412", 0.2453}, column + "\n"},
      {"nothing", "", {"14:03:07.412", 0.2453}, ""},
  };
  // Each case checks both directions, adding the column and then taking it off again, and checks
  // that the column's width does not vary.
  for (const Case& c : cases) {
    EXPECT_EQ(TimedLog(c.log, c.stamp), c.timed) << c.what;
    EXPECT_EQ(UntimedLog(c.timed), c.log) << c.what;
    EXPECT_EQ(LogStampColumn(c.stamp).size(), kLogStampWidth) << c.what;
  }
}

TEST(LogTimes, TimeOfDayIsLocalWithMilliseconds) {
  // The caller's TZ is saved so it can be restored afterwards, and other tests in the process keep
  // their own zone.
  const char* zone = std::getenv("TZ");
  const std::string before = zone == nullptr ? std::string() : zone;
  // Forcing UTC makes the expected local time independent of the machine's zone.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2026-12-10 14:03:07.412 UTC
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1796911387412LL));
  EXPECT_EQ(TimeOfDay(when), "14:03:07.412");
  // A whole second still shows three digits of milliseconds.
  EXPECT_EQ(TimeOfDay(when - std::chrono::milliseconds(412)), "14:03:07.000");
  if (zone == nullptr) {
    unsetenv("TZ");
  } else {
    setenv("TZ", before.c_str(), 1);
  }
  tzset();
}

}  // namespace
