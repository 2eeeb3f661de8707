/*
 * Writes the saved log: SavedLogText builds a header of program, save time, port, controller and
 * configuration, with a phrase such as "none open" for each empty one, then the log and status
 * under their headings. WriteSavedLog puts that text in a file through QSaveFile.
 */
#include "saved_log.h"

#include <QSaveFile>

namespace {

// Ends a non-empty text with one line end: "a" becomes "a\n", "a\n" stays; an empty view stays
// empty, so its heading is followed by nothing.
std::string Lines(const std::string& text) {
  if (text.empty() || text.back() == '\n') return text;
  return text + '\n';
}

std::string OrNone(const std::string& text, const char* none) { return text.empty() ? none : text; }

}  // namespace

std::string SavedLogText(const SavedLogHeader& header, const std::string& log, const std::string& status) {
  const std::string when = header.when.toString(Qt::ISODate).toStdString();
  return header.programVersion + " log, saved " + when + "\nPort: " + OrNone(header.port, "none open") +
         "\nController: " + OrNone(header.variant, "not identified") +
         "\nConfiguration: " + OrNone(header.configuration, "not queried") + "\n\nLog\n" + Lines(log) +
         "\nStatus\n" + Lines(status);
}

std::string WriteSavedLog(const QString& path, const SavedLogHeader& header, const std::string& log,
                          const std::string& status) {
  const std::string text = SavedLogText(header, log, status);
  QSaveFile file(path);
  // A write of fewer bytes than the text fails the whole save, and commit is reached only after a
  // full write.
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                       file.commit();
  if (written) return {};
  return "The log could not be saved in " + path.toStdString() + ": " + file.errorString().toStdString() + ".";
}

QString DefaultLogName(const QDateTime& when) {
  return QStringLiteral("korvel-log-") + when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) + QStringLiteral(".txt");
}
