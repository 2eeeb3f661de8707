/*
 * Builds the lines --json prints: each function returns one compact JSON object followed by a line
 * end. Timed adds a cycle's echo_ms and reply_ms to an object. Every cycle-based line passes
 * through it, and WithTimes splices the same two members into an object line built elsewhere.
 * Times that were not seen become null rather than a number.
 */
#include "ctl_json.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "exchange_notes.h"
#include "status_json.h"

namespace {

const char* GroupName(PortGroup group) {
  switch (group) {
    case PortGroup::kUsbAdapter:
      return "usb-adapter";
    case PortGroup::kEmulatedController:
      return "emulator";
    case PortGroup::kOther:
      break;
  }
  // kOther, and any value outside the cases, is reported as "serial-port".
  return "serial-port";
}

std::string Line(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// Seconds as milliseconds to a tenth; null when not seen.
QJsonValue Milliseconds(double seconds) {
  if (seconds < 0) return QJsonValue();
  // Seconds times 10,000 rounded, then divided by 10, keeps one decimal of milliseconds: 0.03364 s
  // becomes 336.4, rounded to 336, and then 33.6 ms.
  return std::round(seconds * 10'000) / 10;
}

QJsonObject Timed(QJsonObject object, const CycleResult& cycle) {
  // A cycle whose echo did not come gets a null echo_ms even when a time is recorded.
  object.insert("echo_ms", Milliseconds(cycle.echoed ? cycle.times.echo : -1));
  object.insert("reply_ms", Milliseconds(cycle.times.reply));
  return object;
}

}  // namespace

std::string PortJson(const ListedPort& port, bool picked) {
  // No callout device gives a null path.
  const QJsonValue path = port.service.calloutDevice ? QJsonValue(QString::fromStdString(*port.service.calloutDevice))
                                                     : QJsonValue();
  const auto orNull = [](const std::string& text) {
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
  };
  return Line({{"path", path},
               {"kind", QString::fromStdString(PortKindText(port))},
               {"group", GroupName(port.group)},
               {"variant", orNull(port.variant)},
               {"link", orNull(port.link)},
               {"picked", picked}});
}

std::string ConfigJson(int32_t variant, const std::string& configuration, const CycleResult& cycle) {
  // The controller's text is ASCII; any other byte is kept as the character
  // of that code rather than dropped.
  return Line(Timed({{"variant", VariantName(variant)}, {"configuration", QString::fromLatin1(configuration)}}, cycle));
}

std::string CommandJson(const std::string& name, const CycleResult& cycle) {
  const std::string reply = HexList(cycle.reply.data(), static_cast<int>(cycle.reply.size()),
                                    static_cast<int>(cycle.reply.size()));
  return Line(Timed({{"command", QString::fromStdString(name)}, {"reply", QString::fromStdString(reply)}}, cycle));
}

std::string SettingJson(const std::string& setting, const CycleResult& cycle) {
  return Line(Timed({{"setting", QString::fromStdString(setting)},
                     {"result", cycle.outcome == CycleOutcome::kDone ? "pass" : "fail"},
                     {"sent_bytes", cycle.sentBytes},
                     {"reply_bytes", cycle.replyBytes}},
                    cycle));
}

std::string WithTimes(const std::string& objectLine, const CycleResult& cycle) {
  const std::size_t close = objectLine.rfind('}');
  if (close == std::string::npos) return objectLine;
  // The members as QJsonDocument writes them, without their braces.
  std::string members = Line(Timed({}, cycle));
  // Drops the leading "{" and the trailing "}\n", leaving "\"echo_ms\":1.2,\"reply_ms\":33.6".
  members = members.substr(1, members.size() - 3);
  // The members go in before the last closing brace, so a line end after that brace stays at the
  // end.
  return objectLine.substr(0, close) + ", " + members + objectLine.substr(close);
}
