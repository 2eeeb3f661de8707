/*
 * Tests for ParseCommandLine and UsageText of korvel-emulator. Each test passes an argument vector
 * and reads the returned CommandLine: an empty error means the arguments were accepted, and the
 * parsed values sit in options, with help and version as flags. The accepted cases check defaults,
 * both spellings ("--opt value" and "--opt=value"), later options overriding earlier ones, and the
 * parts of compound values such as listen addresses and pauses. BadCommandLine runs each refused
 * vector through the same parser and only demands a non-empty error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace emulator {
namespace {

using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

// An empty argument list must give a Triad at 300 baud with every timing zero, announcing on, no
// devices disconnected and no skipped byte.
TEST(CommandLine, DefaultsServeAnAnnouncedTriadAt300Baud) {
  const CommandLine line = ParseCommandLine({});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.variant, Variant::kTriad);
  EXPECT_TRUE(line.options.notConnected.empty());
  EXPECT_EQ(line.options.baud, 300);
  EXPECT_EQ(line.options.latency, 0ms);
  EXPECT_EQ(line.options.moveTime, 0ms);
  EXPECT_EQ(line.options.latencyTimer, 0ms);
  EXPECT_TRUE(line.options.announce);
  EXPECT_FALSE(line.options.skippedByte.has_value());
  EXPECT_FALSE(line.help);
}

// The value is hexadecimal with or without a 0x prefix, so "FC" and "fc" give 0xFC. "0" still
// yields an engaged optional holding 0x00, not an absent one. With two occurrences the later wins:
// fc then ff gives 0xFF.
TEST(CommandLine, SkippedByteInHexadecimal) {
  EXPECT_EQ(ParseCommandLine({"--skipped-byte", "FC"}).options.skippedByte, 0xFC);
  EXPECT_EQ(ParseCommandLine({"--skipped-byte=0x55"}).options.skippedByte, 0x55);
  EXPECT_EQ(ParseCommandLine({"--skipped-byte", "0"}).options.skippedByte, 0x00);
  EXPECT_EQ(ParseCommandLine({"--skipped-byte", "fc", "--skipped-byte", "ff"}).options.skippedByte, 0xFF);
}

// Both spellings are mixed in one call, so one parse must handle them side by side and set all the
// fields together.
TEST(CommandLine, EveryOptionInBothSpellings) {
  const CommandLine line =
      ParseCommandLine({"--variant", "duo-ss", "--not-connected=shutterA,shutterB", "--baud=9600", "--latency", "50",
                        "--move-time=200", "--latency-timer", "16", "--no-announce"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.variant, Variant::kDuoShutterShutter);
  EXPECT_EQ(line.options.notConnected, (std::set<Device>{Device::kShutterA, Device::kShutterB}));
  EXPECT_EQ(line.options.baud, 9600);
  EXPECT_EQ(line.options.latency, 50ms);
  EXPECT_EQ(line.options.moveTime, 200ms);
  EXPECT_EQ(line.options.latencyTimer, 16ms);
  EXPECT_FALSE(line.options.announce);
}

// --no-pacing shows up only as baud 0. "--baud 0" is refused among the bad cases, so 0 can come
// only from this flag.
TEST(CommandLine, VariantNamesAndFlags) {
  EXPECT_EQ(ParseCommandLine({"--variant", "duo-ws"}).options.variant, Variant::kDuoWheelShutter);
  EXPECT_EQ(ParseCommandLine({"--variant", "mono"}).options.variant, Variant::kMono);
  EXPECT_EQ(ParseCommandLine({"--no-pacing"}).options.baud, 0);
  EXPECT_TRUE(ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(ParseCommandLine({"--version"}).version);
}

// Order decides: --no-pacing then --baud 9600 gives 9600, and the reverse gives 0. --not-connected
// is the exception, since its lists join into one set across occurrences.
TEST(CommandLine, ALaterOptionWinsAndNotConnectedListsAddUp) {
  EXPECT_EQ(ParseCommandLine({"--no-pacing", "--baud", "9600"}).options.baud, 9600);
  EXPECT_EQ(ParseCommandLine({"--baud=9600", "--no-pacing"}).options.baud, 0);
  EXPECT_EQ(ParseCommandLine({"--latency", "5", "--latency=7"}).options.latency, 7ms);
  EXPECT_EQ(ParseCommandLine({"--variant", "mono", "--variant", "duo-ss"}).options.variant, Variant::kDuoShutterShutter);
  EXPECT_EQ(ParseCommandLine({"--not-connected", "wheelA", "--not-connected=shutterB"}).options.notConnected,
            (std::set<Device>{Device::kWheelA, Device::kShutterB}));
}

// --position-time fills positionTime and leaves moveTime at 0. --wear splits WHEEL:PERCENT:N into
// three fields. Percent 0 is refused as input, so a percent of 0 marks the default of no wear.
TEST(CommandLine, MoveTimeModelAndAWornWheel) {
  const CommandLine line = ParseCommandLine({"--position-time", "120", "--wear=wheelC:3:250"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.moveTime, 0ms);
  EXPECT_EQ(line.options.positionTime, 120ms);
  EXPECT_EQ(line.options.wear.wheel, Device::kWheelC);
  EXPECT_EQ(line.options.wear.percent, 3);
  EXPECT_EQ(line.options.wear.everyMoves, 250);
  EXPECT_EQ(ParseCommandLine({}).options.wear.percent, 0);
}

// Filter -1 is the default and marks no stuck wheel; "wheelB:9" stores the device and filter 9
// separately.
TEST(CommandLine, AStuckWheel) {
  const CommandLine line = ParseCommandLine({"--stuck", "wheelB:9"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.stuck.wheel, Device::kWheelB);
  EXPECT_EQ(line.options.stuck.filter, 9);
  EXPECT_EQ(ParseCommandLine({}).options.stuck.filter, -1);
}

// The mode name "nd" is stored as the int value of ShutterMode::kNeutralDensity, and -1 marks no
// ignored mode. --silent-after 0 is refused, so the default 0 is distinct from any accepted count.
TEST(CommandLine, AShutterIgnoringAModeAndAControllerFallingSilent) {
  const CommandLine line = ParseCommandLine({"--ignore-mode", "shutterB:nd", "--silent-after", "40"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.options.ignoredMode.shutter, Device::kShutterB);
  EXPECT_EQ(line.options.ignoredMode.mode, static_cast<int>(ShutterMode::kNeutralDensity));
  EXPECT_EQ(line.options.silentAfter, 40);
  EXPECT_EQ(ParseCommandLine({}).options.ignoredMode.mode, -1);
  EXPECT_EQ(ParseCommandLine({}).options.silentAfter, 0);
}

// One listen expectation: rfc2217 is true for --listen and false for --listen-raw.
struct ListenCase {
  Arguments arguments;
  std::string host;
  uint16_t port;
  bool rfc2217;
};

// A port alone listens on the loopback address; a later --listen or
// --listen-raw wins over an earlier one.
TEST(CommandLine, ListenTakesAnOptionalHostAndAPort) {
  // A bare port gets the loopback host, bracketed IPv6 loses its brackets ("[::1]:4001" gives host
  // "::1"), and ports 0 and 65535 pass while 65536 is refused. The last case shows a later
  // --listen replacing an earlier --listen-raw, including its rfc2217 flag.
  const ListenCase cases[] = {
      {{"--listen", "4001"}, "127.0.0.1", 4001, true},
      {{"--listen=0"}, "127.0.0.1", 0, true},
      {{"--listen", "0.0.0.0:65535"}, "0.0.0.0", 65535, true},
      {{"--listen", "localhost:7"}, "localhost", 7, true},
      {{"--listen", "[::1]:4001"}, "::1", 4001, true},
      {{"--listen-raw", "4002"}, "127.0.0.1", 4002, false},
      {{"--listen-raw", "4002", "--listen", "4001"}, "127.0.0.1", 4001, true},
  };
  // ASSERT inside the loop stops at the first case that fails to parse, labelled by its first
  // argument.
  for (const ListenCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    ASSERT_EQ(line.error, "") << c.arguments[0];
    ASSERT_TRUE(line.options.listen.has_value());
    EXPECT_EQ(line.options.listen->host, c.host);
    EXPECT_EQ(line.options.listen->port, c.port);
    EXPECT_EQ(line.options.listen->rfc2217, c.rfc2217);
  }
  EXPECT_FALSE(ParseCommandLine({}).options.listen.has_value());
}

// A place in every reply, or in the replies to one command, and a pause.
TEST(CommandLine, PauseInReplyTakesAPlaceAPauseAndMaybeACommand) {
  // Expected pause fields: byte count after, pause in milliseconds, and the optional command byte
  // the pause is limited to.
  struct PauseCase {
    Arguments arguments;
    int after;
    long ms;
    std::optional<uint8_t> command;
  };
  // The two-part form applies to every reply, so command stays nullopt. A leading hex part narrows
  // the pause to replies to that command. "0xfd:256:0" shows 256 is still accepted for after and a
  // zero pause is allowed, while 0 and 257 are refused among the bad cases.
  const PauseCase cases[] = {
      {{"--pause-in-reply", "14:300"}, 14, 300, std::nullopt},
      {{"--pause-in-reply=CC:5:300"}, 5, 300, 0xCC},
      {{"--pause-in-reply", "0xfd:256:0"}, 256, 0, 0xFD},
  };
  for (const PauseCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    ASSERT_EQ(line.error, "") << c.arguments.back();
    EXPECT_EQ(line.options.pauseInReply.after, c.after) << c.arguments.back();
    EXPECT_EQ(line.options.pauseInReply.pause.count(), c.ms) << c.arguments.back();
    EXPECT_EQ(line.options.pauseInReply.command, c.command) << c.arguments.back();
  }
  // after 0 is the default and marks no pause, since 0 is never accepted from the command line.
  EXPECT_EQ(ParseCommandLine({}).options.pauseInReply.after, 0);
}

// rfind from position 0 returning 0 checks that the text starts with the usage line.
TEST(CommandLine, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: korvel-emulator [options]\n", 0), 0u);
  for (const char* option : {"--variant triad|duo-ws|duo-ss|mono", "--not-connected LIST", "--no-pacing", "--baud N",
                             "--latency MS", "--pause-in-reply [HEX:]N:MS", "--move-time MS", "--position-time MS", "--wear WHEEL:PERCENT:N",
                             "--stuck WHEEL:FILTER", "--ignore-mode SHUTTER:MODE", "--silent-after N", "--skipped-byte HEX", "--no-announce", "--listen [HOST:]PORT",
                             "--listen-raw [HOST:]PORT", "--count N", "--fault-on K", "--link PATH", "--help", "--version"}) {
    // Requiring a newline plus two spaces before and two spaces after pins each option to the
    // start of its own indented line, followed by a gap before its description.
    EXPECT_NE(usage.find(std::string("\n  ") + option + "  "), std::string::npos) << option;
  }
}

// Each parameter is one complete argument vector expected to be refused.
class BadCommandLine : public testing::TestWithParam<Arguments> {};

// Only the presence of an error is checked, not its wording.
TEST_P(BadCommandLine, IsRefusedWithAReason) { EXPECT_NE(ParseCommandLine(GetParam()).error, ""); }

// The refused vectors cover missing values, out-of-range or overflowing numbers, malformed
// compound values and unknown options. They also cover a bare word without a flag, a value given
// to --help, and options that conflict with --variant or --count in either order, as with shutterB
// disconnected before duo-ws is chosen.
INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLine,
                         testing::Values(Arguments{"--variant", "quad"}, Arguments{"--variant"},
                                         Arguments{"--baud", "0"}, Arguments{"--baud", "12x"},
                                         Arguments{"--baud", "99999999999999999999"}, Arguments{"--latency", "-1"},
                                         Arguments{"--move-time", ""}, Arguments{"--latency-timer", "0"},
                                         Arguments{"--latency-timer=256"}, Arguments{"--not-connected", "wheelD"},
                                         Arguments{"--not-connected", "wheelA,"},
                                         Arguments{"--variant", "mono", "--not-connected", "wheelA"},
                                         Arguments{"--not-connected", "shutterB", "--variant", "duo-ws"},
                                         Arguments{"--position-time", "-5"}, Arguments{"--wear", "wheelA:5"},
                                         Arguments{"--wear", "shutterA:5:10"}, Arguments{"--wear", "wheelA:0:10"},
                                         Arguments{"--wear", "wheelA:101:10"}, Arguments{"--wear", "wheelA:5:0"},
                                         Arguments{"--wear", "wheelA:5:10:2"}, Arguments{"--wear", "wheelB:5:10", "--variant", "duo-ws"},
                                         Arguments{"--stuck", "wheelA"}, Arguments{"--stuck", "wheelA:10"},
                                         Arguments{"--stuck", "shutterA:1"}, Arguments{"--stuck", "wheelC:1", "--variant", "duo-ws"},
                                         Arguments{"--ignore-mode", "shutterA"}, Arguments{"--ignore-mode", "shutterA:slow"},
                                         Arguments{"--ignore-mode", "wheelA:fast"}, Arguments{"--ignore-mode", "shutterB:soft", "--variant", "mono"},
                                         Arguments{"--silent-after", "0"}, Arguments{"--silent-after", "x"},
                                         Arguments{"--pause-in-reply", "0:300"}, Arguments{"--pause-in-reply", "257:300"},
                                         Arguments{"--pause-in-reply", "5"}, Arguments{"--pause-in-reply", "5:"},
                                         Arguments{"--pause-in-reply", ":300"}, Arguments{"--pause-in-reply", "5:-1"},
                                         Arguments{"--pause-in-reply", "GG:5:300"}, Arguments{"--pause-in-reply", "1FF:5:300"},
                                         Arguments{"--pause-in-reply", "CC:5:300:1"},
                                         Arguments{"--skipped-byte", "100"}, Arguments{"--skipped-byte", "0x"},
                                         Arguments{"--skipped-byte", "-1"}, Arguments{"--skipped-byte", "G0"},
                                         Arguments{"--listen", ""}, Arguments{"--listen", "65536"},
                                         Arguments{"--listen", "port"}, Arguments{"--listen", ":4001"},
                                         Arguments{"--listen", "host:"}, Arguments{"--listen", "::1:4001"},
                                         Arguments{"--listen", "[::1]4001"}, Arguments{"--listen", "[]:4001"},
                                         Arguments{"--listen-raw", "-1"}, Arguments{"--listen"},
                                         Arguments{"--count", "0"}, Arguments{"--count", "65"},
                                         Arguments{"--count", "two"}, Arguments{"--count", "2", "--listen", "0"},
                                         Arguments{"--listen-raw", "0", "--count=2"}, Arguments{"--fault-on", "0"},
                                         Arguments{"--fault-on", "3", "--count", "2"}, Arguments{"--fault-on", "2"},
                                         Arguments{"--link", ""}, Arguments{"--link", "/tmp/k", "--listen", "0"},
                                         Arguments{"--frobnicate"}, Arguments{"--help=yes"}, Arguments{"mono"}));

}  // namespace
}  // namespace emulator
