/*
 * Runs korvel-ctl raw. session.raw sends the bytes and returns every byte received with its time
 * and echo flag, together with how taking bytes ended. RunRaw prints those bytes to results as
 * lines or as one JSON object. Ending then tells on standard error how the exchange ended and
 * picks the exit status.
 */
#include "ctl_raw.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "ctl_messages.h"
#include "exchange_notes.h"
#include "open_failure.h"
#include "raw_text.h"
#include "setting_tables.h"
#include "stop_request.h"

namespace {

const char* EndName(RawEnd end) {
  switch (end) {
    case RawEnd::kQuiet:
      return "quiet";
    case RawEnd::kMaxBytes:
      return "max-bytes";
    case RawEnd::kBound:
      return "bound";
    case RawEnd::kGone:
      return "gone";
    case RawEnd::kStopped:
      return "stopped";
    case RawEnd::kNotSent:
      break;
  }
  return "not-sent";
}

std::string Json(const RawExchange& raw) {
  QJsonArray received;
  for (const RawByte& b : raw.received) {
    // Only printable ASCII gets a "char"; 204 (0xCC), for example, gets null.
    const bool printable = b.value >= 0x20 && b.value < 0x7F;
    // HexText gets a one-byte vector here, so "hex" is that byte's two digits.
    received.append(QJsonObject{{"ms", RawMilliseconds(b.at)},
                                {"hex", QString::fromStdString(HexText({b.value}))},
                                {"dec", b.value},
                                {"char", printable ? QJsonValue(QString(QChar(b.value))) : QJsonValue()},
                                {"echo", b.echo}});
  }
  const QJsonObject object{{"sent", QString::fromStdString(HexText(raw.sent))},
                           {"received", received},
                           {"end", EndName(raw.end)}};
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string Lines(const RawExchange& raw) {
  std::string text;
  for (const RawByte& b : raw.received) text += RawByteLine(b);
  return text;
}

// What standard error says of how the exchange ended, and the exit status.
int Ending(const RawExchange& raw, const CtlRequest& r, const std::string& path) {
  const std::string end = RawEndWords(raw.end, r.rawLimits);
  // gone, stopped and not-sent return before the check for received bytes, so bytes that came are
  // still printed but the status is port, stopped or no reply.
  switch (raw.end) {
    case RawEnd::kGone:
      Tell("korvel-ctl: the port went away (" + GoneWords(path) + ")\n");
      return kExitPort;
    case RawEnd::kStopped:
      return StoppedStatus();
    case RawEnd::kNotSent: {
      // Filled only so that NotSentNote can give the same words it gives a normal cycle that was
      // not sent.
      LineExchange exchange;
      exchange.sent = static_cast<int32_t>(raw.sent.size());
      exchange.sendFailure = raw.sendFailure;
      exchange.sendError = raw.sendError;
      Tell("korvel-ctl: " + NotSentNote(exchange, static_cast<int32_t>(r.rawBytes.size())) + "\n");
      // A missing port exits as port; any other send failure exits as no reply.
      return raw.sendFailure == SendFailure::kNoPort ? kExitPort : kExitNoReply;
    }
    case RawEnd::kMaxBytes:
    case RawEnd::kBound:
      // More may have been on its way.
      Tell("korvel-ctl: stopped taking bytes: " + end + "\n");
      break;
    case RawEnd::kQuiet:
      // A quiet line is the normal end, told only with --verbose.
      if (r.verbose) Tell("korvel-ctl: " + end + "\n");
      break;
  }
  // quiet, max-bytes and bound end as done when at least one byte came.
  if (!raw.received.empty()) return kExitDone;
  Tell("korvel-ctl: no byte came; " + end + "\n");
  return kExitNoReply;
}

}  // namespace

int RunRaw(LineSession& session, const CtlRequest& r, FILE* results) {
  const RawExchange raw = session.raw(r.rawBytes, r.rawLimits);
  // The bytes are printed before Ending tells anything, so standard output has them even when the
  // status reports a failure.
  std::fputs((r.json ? Json(raw) : Lines(raw)).c_str(), results);
  return Ending(raw, r, session.path());
}
