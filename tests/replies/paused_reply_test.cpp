// Replies held up by a pause at any place (a device server's retransmission,
// a USB adapter's timer, a busy host): through the command cycle, each is read
// whole and exact, and identifies its own variant. The configuration replies
// come from the emulator pausing inside them; the status replies, with 0x0D
// as data (a step count of 13, time bytes), from a peer that pauses.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "command_cycle.h"
#include "configuration_reply.h"
#include "cycle_state.h"
#include "memory_window.h"
#include "port_setup.h"
#include "pty_peer.h"
#include "pty_server.h"
#include "serial_state.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kPause = 300ms;
constexpr int kStatusEntry = 1;
constexpr int kConfigEntry = 2;

struct PausedCase {
  std::string name;
  Bytes reply;       // the whole reply, its echo first
  std::size_t after;  // the pause comes after this many of its bytes
  int32_t variant;
  emulator::Variant emulated = emulator::Variant::kTriad;
  bool identified = false;  // the variant is known before the reply comes
};

void PrintTo(const PausedCase& c, std::ostream* os) { *os << c.name; }

class PausedReply : public ::testing::TestWithParam<PausedCase> {
 protected:
  PausedReply() {
    ResetSerialState();
    ResetCycleState();
  }
  ~PausedReply() override {
    if (fileDescriptor >= 0) ClosePort();
  }

  void Open(const std::string& path) {
    ASSERT_LT(path.size(), kPathSize);
    std::strcpy(bsdPath, path.c_str());
    w.controller.open();
    ASSERT_EQ(w.openField.text, "Port is ready for communication.");
  }

  void ExpectWhole(const PausedCase& c) {
    const CycleFacts& cycle = LastCycle();
    EXPECT_EQ(cycle.reply, c.reply);
    EXPECT_FALSE(cycle.cutShort);
    EXPECT_EQ(cycle.droppedCount, 0);
    EXPECT_EQ(itype, c.variant);
  }

  MemoryWindow w;
  // Held by the fixture, so that the port is closed before its far end goes.
  PtyPeer line;
  std::unique_ptr<emulator::EmulatorServer> server;
};

// ---- Configuration replies, paused by the emulator -------------------------

class PausedConfiguration : public PausedReply {};

TEST_P(PausedConfiguration, IsReadWholeAndIdentifiesItsVariant) {
  const PausedCase& c = GetParam();
  emulator::EmulatorServer::Options options;
  options.variant = c.emulated;
  options.baud = 0;
  options.announce = false;
  options.pauseInReply = {static_cast<int>(c.after), kPause, 0xFD};
  server = std::make_unique<emulator::EmulatorServer>(options);
  ASSERT_TRUE(server->start()) << server->error();
  ASSERT_NO_FATAL_FAILURE(Open(server->devicePath()));
  w.otherCommand.choose(kConfigEntry);
  w.controller.communicate();
  ExpectWhole(c);
}

std::vector<PausedCase> ConfigurationCases() {
  struct Emulated {
    const char* name;
    emulator::Variant variant;
    int32_t itype;
  };
  constexpr Emulated kVariants[] = {
      {"Triad", emulator::Variant::kTriad, kTriad},
      {"DuoWheelShutter", emulator::Variant::kDuoWheelShutter, kDuoWheelShutter},
      {"DuoShutterShutter", emulator::Variant::kDuoShutterShutter, kDuoShutterShutter},
      {"Mono", emulator::Variant::kMono, kMono},
  };
  std::vector<PausedCase> cases;
  for (const Emulated& e : kVariants) {
    Bytes reply{0xFD};
    const std::vector<uint8_t> text = emulator::ConfigurationAnswer(e.variant);
    reply.insert(reply.end(), text.begin(), text.end());
    reply.push_back(0x0D);
    for (std::size_t after = 1; after < reply.size(); ++after) {
      cases.push_back({std::string(e.name) + "After" + std::to_string(after), reply, after, e.itype, e.variant});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, PausedConfiguration, ::testing::ValuesIn(ConfigurationCases()),
                         [](const auto& info) { return info.param.name; });

// A text that never gets its final byte is no whole reply, whatever its
// length: it names no variant, and its bound ends it.
TEST_F(PausedReply, AConfigurationTextThatNeverEndsIdentifiesNothing) {
  const Bytes unended = {0xFD, '3', 'W', '2', 'S', ' ', 'T', 'r', 'i', 'a', 'd', ' ', 'c', 'o'};
  std::thread controller([this, &unended] {
    if (line.receive(1, kPlayerDeadline) != Bytes{0xEE}) return;
    line.send({0xEE, 0x0D});
    if (line.receive(1, kPlayerDeadline) != Bytes{0xFD}) return;
    line.send(unended);
  });
  ASSERT_NO_FATAL_FAILURE(Open(line.path()));
  w.otherCommand.choose(kConfigEntry);
  w.controller.communicate();
  controller.join();

  EXPECT_EQ(LastCycle().reply, unended);
  EXPECT_TRUE(LastCycle().cutShort);
  EXPECT_EQ(itype, kUnknown);
  EXPECT_EQ(w.otherCommand.numberOfItems(), 24) << "the window keeps its opening layout";
}

// ---- Status replies holding 0x0D as data, paused by a peer ------------------

class PausedStatus : public PausedReply {};

TEST_P(PausedStatus, IsReadWholeInItsVariantsLayout) {
  const PausedCase& c = GetParam();
  Bytes heard;
  std::thread controller([this, &c, &heard] {
    if (line.receive(1, kPlayerDeadline) != Bytes{0xEE}) return;
    line.send({0xEE, 0x0D});
    heard = line.receive(1, kPlayerDeadline);
    line.send(Bytes(c.reply.begin(), c.reply.begin() + static_cast<std::ptrdiff_t>(c.after)));
    std::this_thread::sleep_for(kPause);
    line.send(Bytes(c.reply.begin() + static_cast<std::ptrdiff_t>(c.after), c.reply.end()));
  });
  ASSERT_NO_FATAL_FAILURE(Open(line.path()));
  if (c.identified) itype = c.variant;
  w.otherCommand.choose(kStatusEntry);
  w.controller.communicate();
  controller.join();

  EXPECT_EQ(heard, Bytes{0xCC});
  ExpectWhole(c);
}

std::vector<PausedCase> StatusCases() {
  struct Reply {
    const char* name;
    Bytes bytes;
    int32_t variant;
  };
  const Reply kReplies[] = {
      // Neutral density at 13 steps.
      {"DuoWheelShutter", {0xCC, 0x32, 0xAA, 0xDE, 0x0D, 0x0D}, kDuoWheelShutter},
      {"DuoShutterShutter", {0xCC, 0xAA, 0xBA, 0xDE, 0x01, 0x0D, 0xDE, 0x02, 0x0D, 0x0D}, kDuoShutterShutter},
      {"Triad", {0xCC, 0x41, 0xB2, 0xFC, 0x0A, 0xAA, 0xBA, 0xDE, 0x01, 0x0D, 0xDE, 0x02, 0x0D, 0x0D}, kTriad},
      // And 13 minutes closed, 13 s exposed, a repeat number of 13.
      {"Mono",
       {0xCC, 0xAA, 0xDE, 0x0D, 0x00, 0xA1, 0xB1, 0x10, 0x0D, 0x00, 0x00, 0x00, 0x20, 0x00, 0x0D, 0x00, 0x00, 0xF1,
        0x00, 0x0D, 0x0D},
       kMono},
  };
  std::vector<PausedCase> cases;
  for (const bool identified : {false, true}) {
    for (const Reply& r : kReplies) {
      for (std::size_t after = 1; after < r.bytes.size(); ++after) {
        cases.push_back({std::string(r.name) + (identified ? "Identified" : "") + "After" + std::to_string(after),
                         r.bytes, after, r.variant, emulator::Variant::kTriad, identified});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, PausedStatus, ::testing::ValuesIn(StatusCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
