/*
 * Shows each text in its label and as that label's tool tip; the getters read the labels back, so
 * they give exactly what is shown.
 */
#include "status_line.h"

#include <QLabel>
#include <QString>

namespace {

void Show(QLabel& label, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  label.setText(shown);
  label.setToolTip(shown);
}

}  // namespace

StatusLine::StatusLine(QLabel& portState, QLabel& message) : portState_(portState), message_(message) {}

void StatusLine::showPortState(const std::string& text) { Show(portState_, text); }

void StatusLine::showMessage(const std::string& text) { Show(message_, text); }

std::string StatusLine::portState() const { return portState_.text().toStdString(); }

std::string StatusLine::message() const { return message_.text().toStdString(); }
