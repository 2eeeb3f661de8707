/*
 * Builds the text of each session-record entry: a first line of the time stamp and the entry's
 * kind, then, for cycles and raw exchanges, the texts under their headings. Every builder returns
 * text ending in a newline, so that entries can be appended one after another with nothing between
 * them.
 */
#include "record_entries.h"

#include <time.h>

#include <cstdio>

#include "raw_text.h"

namespace {

// A text as a block of whole lines.
std::string Block(const std::string& text) {
  // An empty text stays empty, so a cycle with no refusal or status adds no blank line under its
  // heading.
  if (text.empty() || text.back() == '\n') return text;
  return text + '\n';
}

}  // namespace

std::string LocalTimeText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor, not a cast, keeps the milliseconds in 0 to 999 for any time point: 14:03:07.123 gives
  // 14:03:07 and 123.
  const auto whole = floor<std::chrono::seconds>(when);
  const time_t seconds = system_clock::to_time_t(whole);
  const auto milliseconds = duration_cast<std::chrono::milliseconds>(when - whole).count();
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return "0000-00-00T00:00:00.000+00:00";
  char date[32];
  char offset[8];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  strftime(offset, sizeof offset, "%z", &local);  // "+0100"
  char text[48];
  // %z gives "+0100"; its first three characters, a colon and its last two make "+01:00".
  std::snprintf(text, sizeof text, "%s.%03d%.3s:%.2s", date, static_cast<int>(milliseconds), offset, offset + 3);
  return text;
}

std::string SearchEntry(const std::string& time, const std::string& foundPath) {
  return time + " search: " + (foundPath.empty() ? "no port found" : foundPath) + '\n';
}

std::string OpenEntry(const std::string& time, const std::string& path, const std::string& result) {
  return time + " open " + path + ": " + result + '\n';
}

std::string EventEntry(const std::string& time, const std::string& event) { return time + " " + event + '\n'; }

std::string CycleEntryText(const std::string& time, const CycleEntry& cycle) {
  std::string text = time + " cycle\n";
  if (cycle.sent.empty()) {
    text += "sent: nothing sent\n" + Block(cycle.refusal);
  } else {
    text += "sent: " + HexText(cycle.sent) + '\n';
  }
  if (!cycle.dropped.empty()) text += "dropped: " + HexText(cycle.dropped) + '\n';
  text += "log:\n" + Block(cycle.logText);
  text += "status:\n" + Block(cycle.statusText);
  return text + TimeLine(cycle.echoSeconds, cycle.replySeconds);
}

std::string TimeLine(double echoSeconds, double replySeconds) {
  if (replySeconds < 0) return {};
  char times[64];
  std::snprintf(times, sizeof times, "time: echo %.3f s, reply %.3f s\n", echoSeconds, replySeconds);
  return times;
}

std::string RawEntryText(const std::string& time, const RawExchange& raw, const RawLimits& limits) {
  return time + " raw\n" + RawExchangeText(raw, limits);
}
