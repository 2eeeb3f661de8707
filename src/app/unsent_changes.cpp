#include "unsent_changes.h"

#include <algorithm>

#include "capture.h"

namespace {

struct ValueControl {
  const char* outlet;
  const char* name;
};

// The controls in the order of the captured values.
constexpr ValueControl kWheelControls[kWheelFields] = {
    {"filterA", "wheel A filter"}, {"speedA", "wheel A speed"}, {"filterB", "wheel B filter"},
    {"speedB", "wheel B speed"},   {"filterC", "wheel C filter"}, {"speedC", "wheel C speed"},
};
constexpr ValueControl kSettingControls[kSettingFields] = {
    {"otherCommand", "general command"},  {"shutterAstatus", "shutter A state"}, {"shutterAmode", "shutter A mode"},
    {"shutterBstatus", "shutter B state"}, {"shutterBmode", "shutter B mode"},    {"shutterAsteps", "shutter A steps"},
    {"shutterBsteps", "shutter B steps"}, {"repeatNumber", "repeat number"},     {"tHour", "hours"},
    {"tMinute", "minutes"},               {"tSecond", "seconds"},                {"tMsecond", "milliseconds"},
    {"tTenthmsecond", "tenths of ms"},    {"timerType", "timer type"},
};

const ValueControl& ControlOf(ValueRef value) {
  return value.wheel ? kWheelControls[value.index] : kSettingControls[value.index];
}

template <std::size_t N>
int FirstChanged(const int32_t (&now)[N], const int32_t (&remembered)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (now[i] != remembered[i]) return static_cast<int>(i);
  }
  return -1;
}

// The general command list's entries whose command carries the wheels and
// shutter states (a Triad's): DF with wheels A and B, the batch BD … BE with
// every changed one.
constexpr int32_t kTriadCombinedEntry = 8;
constexpr int32_t kTriadBatchEntry = 9;

bool IsTimeField(int i) { return i >= kTHour && i <= kTTenthmsecond; }

// Whether the command chosen by the change of sentSetting also carried
// setting i: a mode with its steps, a timer command with all the time fields
// and the timer type, a Triad's combined or batch command with the shutter
// states.
bool CarriesSetting(int sentSetting, int32_t entry, int i) {
  switch (sentSetting) {
    case kShutterAmode:
    case kShutterAsteps:
      return i == kShutterAmode || i == kShutterAsteps;
    case kShutterBmode:
    case kShutterBsteps:
      return i == kShutterBmode || i == kShutterBsteps;
    case kTimerType:
      return IsTimeField(i) || i == kTimerType;
    case kOtherCommand:
      return itype == kTriad && (entry == kTriadCombinedEntry || entry == kTriadBatchEntry) &&
             (i == kShutterAstatus || i == kShutterBstatus);
    default:
      return i == sentSetting || (IsTimeField(sentSetting) && (IsTimeField(i) || i == kTimerType));
  }
}

// A wheel's command byte holds its filter and its speed; a Triad's combined
// command holds wheels A and B, its batch every wheel.
bool CarriesWheel(int sentSetting, int sentWheel, int32_t entry, int w) {
  if (sentWheel >= 0) return w / 2 == sentWheel / 2;
  if (sentSetting != kOtherCommand || itype != kTriad) return false;
  return entry == kTriadBatchEntry || (entry == kTriadCombinedEntry && w < kFilterC);
}

template <std::size_t N, typename Carried>
void Sort(bool wheel, const int32_t (&before)[N], const int32_t (&rememberedBefore)[N],
          const int32_t (&rememberedNow)[N], Carried carried, CycleSending& out) {
  for (std::size_t i = 0; i < N; ++i) {
    const ValueRef value{wheel, static_cast<int>(i)};
    if (carried(value.index)) {
      out.carried.push_back(value);
    } else if (before[i] != rememberedBefore[i] && rememberedNow[i] == before[i]) {
      out.unsent.push_back(value);
    }
  }
}

}  // namespace

ChangesBefore TakeChangesBefore(const TessaroController& window) {
  ChangesBefore before;
  before.capture = CaptureControls(window);
  std::copy(std::begin(icomm0), std::end(icomm0), std::begin(before.remembered.wheel));
  std::copy(std::begin(scomm0), std::end(scomm0), std::begin(before.remembered.setting));
  return before;
}

int32_t& Remembered(ValueRef value) { return value.wheel ? icomm0[value.index] : scomm0[value.index]; }

int32_t ValueIn(const Capture& capture, ValueRef value) {
  return value.wheel ? capture.wheel[value.index] : capture.setting[value.index];
}

const char* ControlName(ValueRef value) { return ControlOf(value).name; }

const char* OutletName(ValueRef value) { return ControlOf(value).outlet; }

CycleSending SortChanges(const ChangesBefore& before, bool sent, bool fromSetting) {
  CycleSending sorted;
  const int sentSetting = sent && fromSetting ? FirstChanged(before.capture.setting, before.remembered.setting) : -1;
  const int sentWheel = sent && !fromSetting ? FirstChanged(before.capture.wheel, before.remembered.wheel) : -1;
  const int32_t entry = before.capture.setting[kOtherCommand];
  Sort(true, before.capture.wheel, before.remembered.wheel, icomm0,
       [&](int w) { return CarriesWheel(sentSetting, sentWheel, entry, w); }, sorted);
  // The general command list goes back to its first entry after every cycle:
  // it never shows a value of its own.
  Sort(false, before.capture.setting, before.remembered.setting, scomm0,
       [&](int i) { return i == kOtherCommand || (sentSetting >= 0 && CarriesSetting(sentSetting, entry, i)); },
       sorted);
  std::erase(sorted.carried, ValueRef{false, kOtherCommand});
  return sorted;
}

std::string UnsentMessage(const std::vector<ValueRef>& unsent) {
  if (unsent.empty()) return {};
  std::string message = "Not sent (one command per Send): ";
  for (std::size_t i = 0; i < unsent.size(); ++i) message += (i == 0 ? "" : ", ") + std::string(ControlName(unsent[i]));
  return message + "; the window shows them, the controller does not have them.";
}
