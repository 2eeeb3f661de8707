/*
 * Puts a fixed-width stamp before each log line and strips it off again. LogStampColumn builds the
 * stamp from a LogStamp, TimedLog puts it before every line, and UntimedLog cuts kLogStampWidth
 * characters from the start of each line.
 */
#include "log_times.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Eleven places hold it: replies far longer than any move stay aligned.
constexpr double kLongestShownMs = 99999.9;

}  // namespace

std::string TimeOfDay(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const std::time_t seconds = system_clock::to_time_t(when);
  // The modulo keeps the sign of a time before the epoch, so a negative remainder is moved up by
  // 1000 below.
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "--:--:--.---";
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
  return text;
}

std::string LogStampColumn(const LogStamp& stamp) {
  char reply[16];
  if (stamp.replySeconds < 0) {
    std::snprintf(reply, sizeof reply, "%11s", "-");
  } else {
    std::snprintf(reply, sizeof reply, "%8.1f ms", std::min(stamp.replySeconds * 1000, kLongestShownMs));
  }
  char column[64];
  // The column is 12 places of time, two spaces, 11 places of reply time and two spaces, which
  // makes 27; kLogStampWidth must match this for UntimedLog to work.
  std::snprintf(column, sizeof column, "%-12.12s  %s  ", stamp.timeOfDay.c_str(), reply);
  return column;
}

std::string TimedLog(const std::string& log, const LogStamp& stamp) {
  const std::string column = LogStampColumn(stamp);
  std::string timed;
  std::size_t start = 0;
  while (start < log.size()) {
    // A last line without a newline ends at the text's last character, so it is stamped and kept
    // too.
    const std::size_t end = std::min(log.find('\n', start), log.size() - 1);
    timed += column + log.substr(start, end + 1 - start);
    start = end + 1;
  }
  return timed;
}

std::string UntimedLog(const std::string& timed) {
  std::string log;
  std::size_t start = 0;
  while (start < timed.size()) {
    const std::size_t end = std::min(timed.find('\n', start), timed.size() - 1);
    // A line shorter than the column gives up only what it has.
    const std::size_t from = std::min(start + kLogStampWidth, end + 1);
    log += timed.substr(from, end + 1 - from);
    start = end + 1;
  }
  return log;
}
