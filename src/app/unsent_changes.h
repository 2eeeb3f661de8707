// One Send sends one command, and the cycle remembers every other change the
// operator made as if it had been sent: the window then shows values the
// controller never received. These sort a cycle's changes into those its
// command carried and those it left unsent, and name the unsent ones for the
// status line.
#pragma once

#include <string>
#include <vector>

#include "cycle_state.h"
#include "tessaro_controller.h"

// The window's values and the remembered ones, taken just before a cycle.
struct ChangesBefore {
  Capture capture;
  Capture remembered;
};

ChangesBefore TakeChangesBefore(const TessaroController& window);

// One captured value: its part (wheel or setting) and its index there.
struct ValueRef {
  bool wheel = false;
  int index = 0;
  friend bool operator==(const ValueRef&, const ValueRef&) = default;
};

// The value's place among the remembered ones (icomm0 or scomm0).
int32_t& Remembered(ValueRef value);
int32_t ValueIn(const Capture& capture, ValueRef value);

// How the window names a value's control: "wheel B filter".
const char* ControlName(ValueRef value);
// The outlet (and object name) of the control that shows the value.
const char* OutletName(ValueRef value);

// What a cycle did with the values, once it has remembered them.
struct CycleSending {
  // Every value the command sent carried, changed or not: a wheel's filter
  // and speed, a mode with its steps, a time with all its fields.
  std::vector<ValueRef> carried;
  // Changed before the cycle, not carried, and now remembered as the
  // operator set it: shown in the window, never sent.
  std::vector<ValueRef> unsent;
};

// sent tells whether a command went out; fromSetting whether it was the
// first changed setting's rather than the first changed wheel value's.
CycleSending SortChanges(const ChangesBefore& before, bool sent, bool fromSetting);

// The status line's message for the unsent values of a cycle that sent a
// command; empty when there are none.
std::string UnsentMessage(const std::vector<ValueRef>& unsent);
