// Show times: a column before each line of a cycle's log text with the time
// of day the cycle ended and its reply time, so that an engineer sees when
// each reply came and how long it took. The column has one width, so that
// the lines keep their own columns and the text without it comes back whole.
#pragma once

#include <chrono>
#include <string>

struct LogStamp {
  std::string timeOfDay;     // "14:03:07.412", local time
  double replySeconds = -1;  // the cycle's reply time; negative when no reply came
};

// "14:03:07.412" in local time.
std::string TimeOfDay(std::chrono::system_clock::time_point when);

// The column before each line: "14:03:07.412     245.3 ms  ", or a dash
// for the reply time when no reply came.
std::string LogStampColumn(const LogStamp& stamp);
inline constexpr std::size_t kLogStampWidth = 27;

// Each line of a cycle's log text with the column before it.
std::string TimedLog(const std::string& log, const LogStamp& stamp);
// A timed log text as it was before TimedLog.
std::string UntimedLog(const std::string& timed);
