/*
 * Finds where the configuration reply ends: at its first non-printable byte after the echo.
 */
#include "configuration_form.h"

#include "serial_state.h"

namespace {

bool IsPrintable(unsigned char byte) { return (byte >= 0x20 && byte <= 0x7E) || byte >= 0xA0; }

}  // namespace

int ConfigurationReplyLength(std::span<const unsigned char> received) {
  // Starting at 1 skips the echoed 0xFD, which is not printable; FD 'A' 'B' 0D gives 4.
  for (std::size_t at = 1; at < received.size(); ++at) {
    if (!IsPrintable(received[at])) return static_cast<int>(at + 1);
  }
  return kReplyGoesOn;
}

bool IsWholeConfigurationReply(std::span<const unsigned char> reply) {
  return reply.size() >= 2 && !IsPrintable(reply.back());
}
