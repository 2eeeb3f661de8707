/*
 * Answers questions about a controller's shape: the word the console uses for each variant, which
 * devices each variant holds, which of them are connected, and whether it has two shutters.
 */
#include "controller_types.h"

namespace emulator {

const char* VariantWord(Variant variant) {
  switch (variant) {
    case Variant::kTriad:
      return "triad";
    case Variant::kDuoWheelShutter:
      return "duo-wheel-shutter";
    case Variant::kDuoShutterShutter:
      return "duo-shutter-shutter";
    case Variant::kMono:
      return "mono";
  }
  return "";
}

// Triad holds all five devices; the Duo wheel/shutter holds wheel A and shutter A; the Duo
// shutter/shutter holds shutters A and B; the Mono holds shutter A only.
bool ControllerSetup::has(Device device) const {
  switch (variant) {
    case Variant::kTriad:
      return true;
    case Variant::kDuoWheelShutter:
      return device == Device::kWheelA || device == Device::kShutterA;
    case Variant::kDuoShutterShutter:
      return device == Device::kShutterA || device == Device::kShutterB;
    case Variant::kMono:
      return device == Device::kShutterA;
  }
  return false;
}

// A device marked not connected that the variant does not hold counts as unconnected either way.
bool ControllerSetup::connected(Device device) const {
  return has(device) && notConnected.count(device) == 0;
}

bool ControllerSetup::twoShutters() const {
  return variant == Variant::kTriad || variant == Variant::kDuoShutterShutter;
}

}  // namespace emulator
