/*
 * Wraps an emulator server for the tests and builds the JSON text expected for a controller's
 * setup and state. The short constructor packs variant, unconnected devices and baud into options
 * and hands them to the full one. The full one starts the server and keeps whether it started.
 * ExpectedJson then builds that text from small helpers, one per wheel, shutter and Mono field.
 */
#include "emulated_controller.h"

#include <cstdio>

using emulator::ControllerSetup;
using emulator::ControllerState;
using emulator::Device;
using emulator::ShutterMode;
using emulator::ShutterState;
using emulator::Variant;

namespace {

emulator::EmulatorOptions OptionsOf(Variant variant, std::set<Device> notConnected, int baud) {
  emulator::EmulatorOptions options;
  options.variant = variant;
  options.notConnected = std::move(notConnected);
  options.baud = baud;
  return options;
}

}  // namespace

EmulatedController::EmulatedController(Variant variant, std::set<Device> notConnected, int baud)
    : EmulatedController(OptionsOf(variant, std::move(notConnected), baud)) {}

EmulatedController::EmulatedController(emulator::EmulatorOptions options)
    : variant_(options.variant), notConnected_(options.notConnected) {
  options.announce = false;
  server_ = std::make_unique<emulator::EmulatorServer>(options);
  // ready_ keeps start()'s result, so a test can check ready() before it uses path() or server().
  ready_ = server_->start();
}

namespace {

// All five integers are always passed, and snprintf ignores those the format doesn't use; text
// longer than 199 characters is cut.
std::string Printed(const char* format, int a, int b, int c = 0, int d = 0, int e = 0) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b, c, d, e);
  return text;
}

// A device the setup does not connect prints as JSON null instead of an object.
std::string Wheel(const ControllerSetup& setup, const ControllerState& state, Device wheel) {
  if (!setup.connected(wheel)) return "null";
  const auto& w = state.wheels[emulator::WheelIndex(wheel)];
  return Printed("{\"filter\": %d, \"speed\": %d}", w.filter, w.speed);
}

std::string Shutter(const ControllerSetup& setup, const ControllerState& state, Device shutter) {
  if (!setup.connected(shutter)) return "null";
  const auto& s = state.shutters[emulator::ShutterIndex(shutter)];
  // The enums' integer values index these name arrays, so the names must follow the enums' order.
  const char* states[] = {"closed", "open", "conditional"};
  const char* modes[] = {"fast", "soft", "nd"};
  return std::string("{\"state\": \"") + states[static_cast<int>(s.state)] + "\", \"mode\": \"" +
         modes[static_cast<int>(s.mode)] + "\", \"steps\": " + std::to_string(s.steps) + "}";
}

std::string Time(const char* key, const emulator::TimeBlock& t, int base) {
  // A zero hour byte means 0 hours; otherwise base is subtracted, e.g. 0x13 with base 0x10 gives
  // 3. With t[3]=0x45 and t[4]=0x67, ms is 400+50+6=456 and tenths is 7.
  const int hours = t[0] == 0 ? 0 : t[0] - base;
  const int ms = 100 * (t[3] >> 4) + 10 * (t[3] & 0x0F) + (t[4] >> 4);
  return std::string(", \"") + key + "\": " +
         Printed("{\"hours\": %d, \"minutes\": %d, \"seconds\": %d, \"milliseconds\": %d, \"tenths\": %d}", hours, t[1],
                 t[2], ms, t[4] & 0x0F);
}

const char* CodeName(uint8_t code, uint8_t base, std::initializer_list<const char*> names) {
  // The first name matches base+1, e.g. ttlIn 0xA2 gives index 1, "low". A code at or below base,
  // or past the list, reads as "disable".
  const int index = code - base - 1;
  if (index < 0 || index >= static_cast<int>(names.size())) return "disable";
  return names.begin()[index];
}

std::string MonoFields(const ControllerState& s) {
  std::string text = std::string(", \"ttlIn\": \"") + CodeName(s.ttlIn, 0xA0, {"high", "low", "rising", "falling"}) + "\"";
  text += std::string(", \"ttlOut\": \"") + CodeName(s.ttlOut, 0xB0, {"high", "low"}) + "\"";
  text += Time("closedTime", s.closedTime, 0x10);
  text += Time("exposureTime", s.exposureTime, 0x20);
  text += std::string(", \"freeRun\": \"") + CodeName(s.freeRun, 0xF0, {"power-on", "trigger", "go"}) + "\"";
  // A repeat number above 65000 prints as the string "continuous"; any other prints as a plain
  // number.
  text += s.repeatNumber > 65000 ? std::string(", \"repeat\": \"continuous\"")
                                 : ", \"repeat\": " + std::to_string(s.repeatNumber);
  return text;
}

}  // namespace

// Keys always come in the same order: variant, wheels A to C, shutters A and B, then the Mono
// fields if any. The text ends with "complete": true and a newline.
std::string ExpectedJson(const ControllerSetup& setup, const ControllerState& state) {
  std::string json = std::string("{\"variant\": \"") + VariantWord(setup.variant) + "\"";
  json += ", \"wheels\": {\"A\": " + Wheel(setup, state, Device::kWheelA) + ", \"B\": " +
          Wheel(setup, state, Device::kWheelB) + ", \"C\": " + Wheel(setup, state, Device::kWheelC) + "}";
  json += ", \"shutters\": {\"A\": " + Shutter(setup, state, Device::kShutterA) + ", \"B\": " +
          Shutter(setup, state, Device::kShutterB) + "}";
  // The Mono's report ends where it tells its shutter is not connected.
  if (setup.variant == Variant::kMono && setup.connected(Device::kShutterA)) json += MonoFields(state);
  return json + ", \"complete\": true}\n";
}
