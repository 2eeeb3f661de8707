#include "telnet_codec.h"

namespace telnet {

namespace {

bool IsVerb(unsigned char byte) { return byte >= kWill && byte <= kDont; }

}  // namespace

bool Decoder::inSubnegotiation() const {
  return state_ == State::kSub || state_ == State::kSubIac || state_ == State::kSubVerb;
}

void Decoder::beginSub() {
  sub_.clear();
  subOverlong_ = false;
  ++subsBegun_;
}

void Decoder::keepInSub(unsigned char byte) {
  if (sub_.size() < kLongestSub) {
    sub_.push_back(byte);
  } else {
    subOverlong_ = true;
  }
}

void Decoder::afterIac(unsigned char byte, std::vector<unsigned char>& data) {
  state_ = State::kData;
  if (byte == kIac) {
    data.push_back(byte);
  } else if (IsVerb(byte)) {
    verb_ = byte;
    state_ = State::kVerb;
  } else if (byte == kSb) {
    beginSub();
    state_ = State::kSub;
  }
  // NOP, GA, a stray SE and the like carry nothing.
}

void Decoder::afterSubIac(unsigned char byte, CommandSink& sink) {
  state_ = State::kSub;
  if (byte == kIac) {
    keepInSub(byte);
  } else if (byte == kSe) {
    if (!subOverlong_) sink.subnegotiation(sub_);
    state_ = State::kData;
  } else if (IsVerb(byte)) {
    verb_ = byte;
    state_ = State::kSubVerb;
  } else if (byte == kSb) {
    // A second SB before the first one's SE: the first never ended, and is
    // dropped; the second begins.
    beginSub();
  }
  // Any other command inside is one byte, taken and passed over.
}

void Decoder::feed(const unsigned char* wire, std::size_t count, std::vector<unsigned char>& data, CommandSink& sink) {
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char byte = wire[i];
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
        } else {
          data.push_back(byte);
        }
        break;
      case State::kIac:
        afterIac(byte, data);
        break;
      case State::kVerb:
        sink.negotiation(verb_, byte);
        state_ = State::kData;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else {
          keepInSub(byte);
        }
        break;
      case State::kSubIac:
        afterSubIac(byte, sink);
        break;
      case State::kSubVerb:
        // An option request inside a subnegotiation is a request all the
        // same; it is answered, and the subnegotiation goes on.
        sink.negotiation(verb_, byte);
        state_ = State::kSub;
        break;
    }
  }
}

void AppendEscaped(const unsigned char* bytes, std::size_t count, std::vector<unsigned char>& wire) {
  for (std::size_t i = 0; i < count; ++i) {
    wire.push_back(bytes[i]);
    if (bytes[i] == kIac) wire.push_back(kIac);
  }
}

}  // namespace telnet
