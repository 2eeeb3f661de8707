/*
 * Turns one LineExchange, the serial layer's record of a command and its reply, into the notes and
 * times the fronts show. TimesOf measures every time from the moment the command was sent.
 * DroppedBytesNote builds on HexList, ReplyTimeNote builds on TimesOf, and NotSentNote words each
 * send failure. Every note is empty when there is nothing to say.
 */
#include "exchange_notes.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "line_timing.h"

namespace {

// A line noisy enough to drop more than this is told by the count; the bytes
// themselves stop helping.
constexpr int kDroppedShown = 16;

}  // namespace

std::string HexList(const unsigned char* bytes, int count, int shown) {
  std::string text;
  // Room for two hex digits and the terminating zero.
  char hex[4];
  for (int i = 0; i < count && i < shown; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  // Example: 20 bytes with shown 16 give 16 pairs, then " …".
  if (count > shown) text += " …";
  return text;
}

ExchangeTimes TimesOf(const LineExchange& exchange) {
  using Seconds = std::chrono::duration<double>;
  constexpr LineClock::time_point kNever{};
  ExchangeTimes times;
  // A default time point marks a moment the line never saw, so without a send time or a last byte
  // all three times stay -1.
  if (exchange.sentAt == kNever || exchange.lastByteAt == kNever) return times;
  times.echo = Seconds(exchange.firstByteAt - exchange.sentAt).count();
  times.reply = Seconds(exchange.lastByteAt - exchange.sentAt).count();
  // The controller's time needs the whole echo, so a cut-short reply or a missing echo end leaves
  // it at -1.
  if (exchange.echoed && !exchange.cutShort && exchange.echoEndAt != kNever) {
    times.controller = Seconds(exchange.lastByteAt - exchange.echoEndAt).count();
  }
  return times;
}

std::string ReplyTimeNote(const LineExchange& exchange) {
  const ExchangeTimes times = TimesOf(exchange);
  if (times.reply < 0) return {};
  char text[48];
  std::snprintf(text, sizeof text, "Reply in %.2f s", times.reply);
  return text;
}

std::string DroppedBytesNote(const LineExchange& exchange) {
  const int count = exchange.droppedCount;
  if (count <= 0) return {};
  // The dropped array holds at most kBufferSize bytes, so a larger count is listed only that far,
  // while the count itself is shown whole.
  const int kept = count < static_cast<int>(kBufferSize) ? count : static_cast<int>(kBufferSize);
  return std::to_string(count) + (count == 1 ? " byte" : " bytes") + " before the reply dropped: " +
         HexList(exchange.dropped, kept, kDroppedShown);
}

std::string NotSentNote(const LineExchange& exchange, int32_t commandLength) {
  char text[160];
  switch (exchange.sendFailure) {
    case SendFailure::kNone:
      return {};
    case SendFailure::kNoPort:
      return "not sent: no port is open";
    case SendFailure::kHungUp:
      return "not sent: the port went away";
    case SendFailure::kTimedOut:
      std::snprintf(text, sizeof text, "not sent: the port took %d of %d command bytes within %g s",
                    static_cast<int>(exchange.sent), static_cast<int>(commandLength),
                    std::chrono::duration<double>(kWriteTimeout).count());
      return text;
    case SendFailure::kWriteFailed:
      std::snprintf(text, sizeof text, "not sent: writing to the port failed - %s(%d)", std::strerror(exchange.sendError),
                    exchange.sendError);
      return text;
  }
  // Reached only for a value outside the enum's named cases.
  return {};
}
