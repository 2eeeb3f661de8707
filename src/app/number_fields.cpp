/*
 * Gives the window's number fields their range hint, tool tip and a width that fits the hint, and
 * reports fields whose text is not a plain whole number. Both functions walk kNumberFields and
 * find each field by object name under the window given, skipping names not found.
 */
#include "number_fields.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

#include "capture.h"
#include "int_value.h"

namespace {

// The frame and the text margins of a line edit beside its text.
constexpr int kFieldMargin = 16;

// Spaces around a signed decimal number: what the commands read whole.
bool IsWholeNumber(const QString& text) {
  // Built once. " -12 " matches; "5x" and "1.5" do not. Blank text counts as whole, so an empty
  // field is never reported.
  static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?[0-9]+\s*$)"));
  return text.trimmed().isEmpty() || number.match(text).hasMatch();
}

bool ReadsWhole(const NumberField& field, const QString& text) {
  // Compared after lowering case but without trimming: "Continuous" passes, " continuous" falls
  // through to the number test and fails.
  if (field.continuous && text.toLower() == QString::fromUtf8(kContinuousWord)) return true;
  return IsWholeNumber(text);
}

}  // namespace

void SetUpNumberFields(QWidget& window) {
  for (const NumberField& number : kNumberFields) {
    auto* field = window.findChild<QLineEdit*>(number.name);
    if (field == nullptr) continue;
    field->setPlaceholderText(QString::fromUtf8(number.range));
    field->setToolTip(QString::fromUtf8(number.about));
    const QFontMetrics metrics(field->font());
    field->setMinimumWidth(metrics.horizontalAdvance(field->placeholderText()) + kFieldMargin);
  }
}

std::string NumberFieldsReadOtherwise(const QWidget& window) {
  std::string said;
  for (const NumberField& number : kNumberFields) {
    const auto* field = window.findChild<const QLineEdit*>(number.name);
    // Hidden fields are skipped, so a field hidden for the attached controller is not reported
    // whatever it holds.
    if (field == nullptr || field->isHidden() || ReadsWhole(number, field->text())) continue;
    const std::string text = field->text().toStdString();
    said += (said.empty() ? "" : ", ") + std::string(number.label) + " \"" + text + "\" reads as " +
            std::to_string(intValue(text));
  }
  return said;
}
