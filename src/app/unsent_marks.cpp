/*
 * Keeps a mark on each window control whose value is shown but was never sent, finding the control
 * by its object name through OutletName. afterCycle clears the marks of carried values and sets
 * them known, marks each unsent value with what was remembered before the cycle, then drops any
 * mark whose remembered value has come back to that earlier one. Each mark saves the control's own
 * tool tip and gives it back when the mark goes. statusReply and forget drop every mark and set
 * every value known or unknown. Picking or typing into a marked control writes its earlier value
 * back as remembered, which makes the value count as changed again.
 */
#include "unsent_marks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

#include "capture.h"

namespace {

// Orange stands out from the grey of controls without a device and from
// the white of the others; the frame leaves the text as it was.
constexpr char kComboBoxMark[] =
    "QComboBox { border: 2px solid #d35400; border-radius: 3px; padding: 1px 18px 1px 4px; }";
constexpr char kFieldMark[] = "QLineEdit { border: 2px solid #d35400; border-radius: 3px; padding: 1px 2px; }";

// A wording serves two uses: the subject opens a phrase of the status line, and a non-null number
// format marks the value as a typed field rather than a list.
struct Wording {
  const char* subject;  // what shows the value, for the status line
  const char* number;   // a number field's value, %1 the number; nullptr: a list
};

// Two entries per wheel, both lists, so a wheel value's text always comes from its list's item.
constexpr Wording kWheelWording[kWheelFields] = {
    {"wheel A", nullptr}, {"wheel A", nullptr}, {"wheel B", nullptr},
    {"wheel B", nullptr}, {"wheel C", nullptr}, {"wheel C", nullptr},
};
// Indexed as the setting values are captured; only the entries with a number format are read as
// fields, every other one through its list's item text.
constexpr Wording kSettingWording[kSettingFields] = {
    {"the general command list", nullptr},
    {"shutter A", nullptr},
    {"shutter A", nullptr},
    {"shutter B", nullptr},
    {"shutter B", nullptr},
    {"shutter A", "%1 steps"},
    {"shutter B", "%1 steps"},
    {"the timer", "repeat number %1"},
    {"the timer", "%1 h"},
    {"the timer", "%1 min"},
    {"the timer", "%1 s"},
    {"the timer", "%1 ms"},
    {"the timer", "%1 tenths of ms"},
    {"the timer", nullptr},
};

// index must lie within kWheelFields or kSettingFields, whichever part the value names.
const Wording& WordingOf(ValueRef value) {
  return value.wheel ? kWheelWording[value.index] : kSettingWording[value.index];
}

// A list item such as "Filter 3" then reads "filter 3" in the middle of a sentence.
std::string LowerFirst(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toLower();
  return text.toStdString();
}

// Returns a reference, so that callers can both read a value's known flag and set it.
bool& Known(bool (&wheel)[kWheelFields], bool (&setting)[kSettingFields], ValueRef value) {
  return value.wheel ? wheel[value.index] : setting[value.index];
}

}  // namespace

// The first pass covers the settings and the second the wheels. activated fires on each user pick,
// even of the item already chosen, and textEdited fires only on typing and not on setText, so
// values the program sets never count as picked again. A control that is missing or of another
// type gets no connection.
UnsentMarks::UnsentMarks(QWidget& window) : window_(window) {
  for (int wheel = 0; wheel < 2; ++wheel) {
    const int count = wheel ? static_cast<int>(kWheelFields) : static_cast<int>(kSettingFields);
    for (int i = 0; i < count; ++i) {
      const ValueRef value{wheel == 1, i};
      QWidget* shown = control(value);
      if (auto* list = qobject_cast<QComboBox*>(shown)) {
        connect(list, &QComboBox::activated, this, [this, value] { pickedAgain(value); });
      } else if (auto* field = qobject_cast<QLineEdit*>(shown)) {
        connect(field, &QLineEdit::textEdited, this, [this, value] { pickedAgain(value); });
      }
    }
  }
}

// Looked up by name at each call; a name with no matching child gives nullptr, and every caller
// checks for it.
QWidget* UnsentMarks::control(ValueRef value) const {
  return window_.findChild<QWidget*>(QString::fromLatin1(OutletName(value)));
}

bool UnsentMarks::marked(ValueRef value) const {
  return std::any_of(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.value == value; });
}

// Carried values are cleared first, so a value carried now loses any older mark before the unsent
// ones are added. For example, with filter 3 remembered, a change to 5 left unsent is marked with
// 3 as earlier. If a later unsent change puts it back to 3, Remembered equals earlier and the mark
// goes.
void UnsentMarks::afterCycle(const ChangesBefore& before, const CycleSending& sending) {
  for (const ValueRef value : sending.carried) {
    unmark(value);
    // The controller received this value, so marks made later for it can name the earlier value in
    // their tool tip.
    Known(knownWheel_, knownSetting_, value) = true;
  }
  for (const ValueRef value : sending.unsent) mark(value, ValueIn(before.remembered, value));
  // A value put back to what the controller held is shown as sent.
  std::vector<ValueRef> back;
  // The values are collected before any is unmarked, because unmark erases from marks_ and would
  // break this loop.
  for (const Mark& m : marks_) {
    if (Remembered(m.value) == m.earlier) back.push_back(m.value);
  }
  for (const ValueRef value : back) unmark(value);
}

// The window now shows what the controller reported, so no value is unsent and each is known.
void UnsentMarks::statusReply() {
  while (!marks_.empty()) unmark(marks_.back().value);
  std::fill(std::begin(knownWheel_), std::end(knownWheel_), true);
  std::fill(std::begin(knownSetting_), std::end(knownSetting_), true);
}

// Values are set unknown so that tool tips of later marks fall back to "its earlier setting".
void UnsentMarks::forget() {
  while (!marks_.empty()) unmark(marks_.back().value);
  std::fill(std::begin(knownWheel_), std::end(knownWheel_), false);
  std::fill(std::begin(knownSetting_), std::end(knownSetting_), false);
}

// A field's value fills its format, so 20 for shutter A's steps reads "20 steps". A repeat number
// equal to kContinuous gives kContinuousWord instead. A list gives its item at that index, and an
// index out of range gives empty text.
std::string UnsentMarks::valueText(ValueRef value, int32_t shown) const {
  const Wording& wording = WordingOf(value);
  if (wording.number != nullptr) {
    const bool continuous = !value.wheel && value.index == kRepeatNumber && shown == kContinuous;
    return continuous ? std::string(kContinuousWord) : QString::fromLatin1(wording.number).arg(shown).toStdString();
  }
  const auto* list = qobject_cast<const QComboBox*>(control(value));
  if (list == nullptr || shown < 0 || shown >= list->count()) return {};
  return LowerFirst(list->itemText(shown));
}

void UnsentMarks::mark(ValueRef value, int32_t earlier) {
  QWidget* shown = control(value);
  // A value changed twice unsent: the controller may still hold the first.
  if (shown == nullptr || marked(value)) return;
  // Whether the earlier value was known is fixed now; setting it known later does not change this
  // mark's tool tip.
  const Mark m{value, earlier, Known(knownWheel_, knownSetting_, value), shown->toolTip()};
  marks_.push_back(m);
  // Unknown or empty text leaves the tool tip with the general wording, not a wrong value.
  const std::string held = m.earlierKnown ? valueText(value, earlier) : std::string();
  shown->setToolTip(QString::fromStdString("not sent: the controller may hold " +
                                           (held.empty() ? std::string("its earlier setting") : held)));
  shown->setStyleSheet(QString::fromLatin1(qobject_cast<QComboBox*>(shown) ? kComboBoxMark : kFieldMark));
}

// The style sheet is cleared to empty rather than restored, and the saved tool tip comes back.
void UnsentMarks::unmark(ValueRef value) {
  const auto found = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.value == value; });
  if (found == marks_.end()) return;
  if (QWidget* shown = control(value)) {
    shown->setStyleSheet(QString());
    shown->setToolTip(found->toolTip);
  }
  marks_.erase(found);
}

// Only the remembered value changes; the mark stays until a cycle carries the value or it comes
// back.
void UnsentMarks::pickedAgain(ValueRef value) {
  const auto found = std::find_if(marks_.begin(), marks_.end(), [&](const Mark& m) { return m.value == value; });
  if (found == marks_.end()) return;
  Remembered(value) = found->earlier;
}

// The remembered value is what the window shows, so two marks read for example "wheel B shows
// filter 3 and shutter A shows 20 steps, not sent: pick or type each again to send it".
std::string UnsentMarks::reminder() const {
  if (marks_.empty()) return {};
  std::string shown;
  bool lists = false;
  bool fields = false;
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    const ValueRef value = marks_[i].value;
    // The first part has no joint, the last gets " and ", and every part between gets ", ".
    const char* joint = i == 0 ? "" : i + 1 == marks_.size() ? " and " : ", ";
    shown += joint + std::string(WordingOf(value).subject) + " shows " + valueText(value, Remembered(value));
    (WordingOf(value).number == nullptr ? lists : fields) = true;
  }
  // The verb follows the kinds of control marked: lists are picked and fields typed.
  const char* how = lists && fields ? "pick or type" : lists ? "pick" : "type";
  const char* which = marks_.size() == 1 ? "it" : "each";
  return shown + ", not sent: " + how + " " + which + " again to send it";
}
