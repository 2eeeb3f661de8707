// Where the reply to the configuration query ends: the echoed 0xFD, the
// controller's text of printable characters, then a final byte that is not
// one (the controllers send 0x0D). The text's length differs by variant and
// is not known before identification, so the final byte, not a count or a
// pause, tells the reply whole. Printable: ASCII from the space to the tilde
// and Latin-1 from 0xA0 up; control characters are not.
#pragma once

#include <span>

// received: the bytes so far, the echo first. The whole reply's byte count
// once its final byte came; kReplyGoesOn (serial_state.h) before.
int ConfigurationReplyLength(std::span<const unsigned char> received);

// Whether reply, the echo first, ended at a final byte: a text cut before it
// (at the reply's bound) is not whole, whatever its length.
bool IsWholeConfigurationReply(std::span<const unsigned char> reply);
