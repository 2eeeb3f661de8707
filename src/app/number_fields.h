// The window's number fields show the range the controller accepts and keep
// whatever the operator types: a minus sign or a letter stays in the field
// until Send, whose commands refuse what they cannot take with their own
// messages, and the status line says when a field's text read as another
// number than it shows.
#pragma once

#include <QString>

#include <string>

class QLineEdit;
class QWidget;

struct NumberField {
  const char* name;   // the field's outlet
  const char* label;  // the field as the status line names it
  const char* range;  // shown while the field is empty
  const char* about;  // the tool tip
  bool continuous;    // also takes the word "continuous", in any letter case
};

inline constexpr NumberField kNumberFields[] = {
    {"shutterAsteps", "shutter A steps", "1–144", "Neutral-density steps of shutter A, 1 to 144", false},
    {"shutterBsteps", "shutter B steps", "1–144", "Neutral-density steps of shutter B, 1 to 144", false},
    {"repeatNumber", "repeat number", "1–65000 or continuous", "Repeat number: 1 to 65000, or continuous for no end",
     true},
    {"tHour", "hours", "0–4", "Hours, 0 to 4; a time is at most 5 hours in all", false},
    {"tMinute", "minutes", "0–59", "Minutes, 0 to 59; more carry into the hours", false},
    {"tSecond", "seconds", "0–59", "Seconds, 0 to 59; more carry into the minutes", false},
    {"tMsecond", "milliseconds", "0–999", "Milliseconds, 0 to 999; more carry into the seconds", false},
    {"tTenthmsecond", "tenths of ms", "0–9", "Tenths of a millisecond, 0 to 9; more carry into the milliseconds",
     false},
};

// Range texts and tool tips for the fields of kNumberFields below window;
// each field is wide enough for its range text.
void SetUpNumberFields(QWidget& window);

// The fields below window whose text is more than a number (or, for the
// repeat number, the word continuous): what each reads as, for the status
// line, as "shutter A steps "5x" reads as 5"; empty when every text is one.
std::string NumberFieldsReadOtherwise(const QWidget& window);
