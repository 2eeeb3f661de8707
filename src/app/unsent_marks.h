// The controls whose value the window shows but never sent. A Send sends one
// command and remembers every other change as if sent; such a control keeps
// a mark (a coloured frame, and a tool tip that says what the controller may
// hold instead) until its value goes out with a command or a status reply
// sets it. Picking a marked list's item again, or typing into a marked field,
// makes the value count as changed again, so that the next Send sends it.
#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <vector>

#include "unsent_changes.h"

class QWidget;

class UnsentMarks : public QObject {
 public:
  explicit UnsentMarks(QWidget& window);

  // After a cycle that remembered the window's values: marks the values it
  // left unsent, clears those its command carried.
  void afterCycle(const ChangesBefore& before, const CycleSending& sending);
  // A status reply set the window's values from the controller.
  void statusReply();
  // A port opened anew: the window shows its start values, and nothing is
  // known of what the controller holds.
  void forget();

  bool marked(ValueRef value) const;
  // What a Send that found nothing else changed says: what is shown but
  // unsent and how to send it; empty when nothing is marked.
  std::string reminder() const;

 private:
  struct Mark {
    ValueRef value;
    int32_t earlier;     // remembered before the first unsent change
    bool earlierKnown;   // the earlier value was sent or reported
    QString toolTip;     // the control's own, given back when the mark goes
  };

  QWidget* control(ValueRef value) const;
  void mark(ValueRef value, int32_t earlier);
  void unmark(ValueRef value);
  void pickedAgain(ValueRef value);
  // "filter 3", "20 steps": value as the control shows it.
  std::string valueText(ValueRef value, int32_t shown) const;

  QWidget& window_;
  std::vector<Mark> marks_;
  bool knownWheel_[kWheelFields] = {};
  bool knownSetting_[kSettingFields] = {};
};
