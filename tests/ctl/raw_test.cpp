// korvel-ctl raw against the emulated controller at 300 baud and a peer of
// the test's own: the bytes sent as they are, every byte that came back with
// its time, the echo marked, and the exit status of each way it ends.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "ctl_process.h"
#include "emulated_controller.h"
#include "pty_peer.h"
#include "status_layout.h"
#include "written_files.h"

namespace {

using emulator::Variant;
using Received = std::vector<uint8_t>;

// Each line's time shown as '#', so that the rest compares exactly.
std::string TimesOut(const std::string& lines) {
  return std::regex_replace(lines, std::regex(R"((^|\n) *[0-9]+\.[0-9] ms)"), "$1# ms");
}

// The status reply comes back byte for byte, its echo marked, each byte no
// earlier than the one before it, and the whole no faster than the line
// carries it: a character at 300 baud for every byte after the echo.
TEST(CtlRaw, StatusQueryGivesTheStatusBytesInOrderAtTheLinesPace) {
  EmulatedController controller(Variant::kTriad, {}, 300);
  ASSERT_TRUE(controller.ready());
  const CtlRun run = RunCtl({"--port", controller.path(), "raw", "CC", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  Received expected = {0xCC};
  const Received answer = emulator::StatusAnswer(controller.setup(), controller.server().state());
  expected.insert(expected.end(), answer.begin(), answer.end());
  expected.push_back(0x0D);

  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
  EXPECT_EQ(object["sent"].toString(), "CC");
  EXPECT_EQ(object["end"].toString(), "quiet");
  const QJsonArray bytes = object["received"].toArray();
  ASSERT_EQ(bytes.size(), static_cast<qsizetype>(expected.size())) << run.out;
  double before = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const QJsonObject b = bytes[i].toObject();
    EXPECT_EQ(b["dec"].toInt(), expected[i]) << i;
    EXPECT_EQ(b["hex"].toString().toInt(nullptr, 16), expected[i]) << i;
    EXPECT_EQ(b["echo"].toBool(), i == 0) << i;
    EXPECT_GE(b["ms"].toDouble(), before) << i;
    before = b["ms"].toDouble();
  }
  const double lineMs = 33.3 * static_cast<double>(expected.size() - 1);
  EXPECT_GE(before, lineMs) << run.out;
  EXPECT_EQ(controller.server().received(), (Received{0xEE, 0xCC}));
}

struct RawCase {
  const char* name;
  std::vector<std::string> arguments;  // after raw
  Received reachesController;          // after the on-line byte
  std::string out;                     // times shown as '#'
  std::string err;
};

class CtlRawBytes : public testing::TestWithParam<RawCase> {};

// The controller echoes every byte; a command it knows that only acts ends
// in 0x0D, a byte that starts no command gets its echo alone. Two commands in
// one write: each echo marked, the closing bytes between them not.
TEST_P(CtlRawBytes, EveryByteThatCameOneLineEachEchoMarked) {
  const RawCase& c = GetParam();
  EmulatedController controller(Variant::kTriad, {}, 300);
  ASSERT_TRUE(controller.ready());
  std::vector<std::string> arguments = {"--port", controller.path(), "raw"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const CtlRun run = RunCtl(arguments);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TimesOut(run.out), c.out);
  EXPECT_EQ(run.err, c.err);
  Received received = {0xEE};
  received.insert(received.end(), c.reachesController.begin(), c.reachesController.end());
  EXPECT_EQ(controller.server().received(), received);
}

const RawCase kRawCases[] = {
    {"KnownCommandEchoAndClosingByte", {"EF"}, {0xEF}, "# ms  EF  239       echo\n# ms  0D   13\n", ""},
    {"UnknownByteEchoAlone", {"5f"}, {0x5F}, "# ms  5F   95  '_'  echo\n", ""},
    {"TwoCommandsInOneWord", {"EFCF"}, {0xEF, 0xCF},
     "# ms  EF  239       echo\n# ms  0D   13\n# ms  CF  207       echo\n# ms  0D   13\n", ""},
    {"MaxBytesStopsTakingAndSaysSo", {"CC", "--max-bytes", "2"}, {0xCC}, "# ms  CC  204       echo\n# ms  00    0\n",
     "korvel-ctl: stopped taking bytes: 2 bytes came, the most asked for\n"},
};

INSTANTIATE_TEST_SUITE_P(Ctl, CtlRawBytes, testing::ValuesIn(kRawCases), CaseName());

// A controller that hears the on-line byte and then nothing: no byte within
// the quiet, status 3, nothing printed.
TEST(CtlRaw, NothingWithinTheQuietIsNoReply) {
  emulator::EmulatorOptions options;
  options.silentAfter = 1;
  EmulatedController controller(options);
  ASSERT_TRUE(controller.ready());
  const CtlRun run = RunCtl({"--port", controller.path(), "raw", "CC", "--quiet", "300"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "korvel-ctl: no byte came; the line was quiet for 300 ms\n");
}

// A port unplugged while the bytes are awaited: status 4 at once, not a
// quiet line's no reply.
TEST(CtlRaw, APortGoneWhileAwaitingIsPortStatus) {
  PtyPeer peer;
  std::thread controller([&peer] {
    if (peer.receive(1) != Bytes{0xEE}) return;
    peer.send({0xEE, 0x0D});
    if (peer.receive(1) != Bytes{0xCC}) return;
    peer.hangUp();
  });
  const CtlRun run = RunCtl({"--port", peer.path(), "raw", "CC", "--quiet", "30000"});
  controller.join();
  EXPECT_EQ(run.status, 4) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("korvel-ctl: the port went away (", 0), 0u) << run.err;
}

// Plays a controller that answers the on-line byte, then sends answer to the
// first byte after it; the future tells that byte once it came.
std::thread PlayOnce(PtyPeer& peer, Bytes answer, std::promise<Bytes>& heard) {
  return std::thread([&peer, answer, &heard] {
    Bytes command;
    if (peer.receive(1) == Bytes{0xEE}) {
      peer.send({0xEE, 0x0D});
      command = peer.receive(1);
      peer.send(answer);
    }
    heard.set_value(command);
  });
}

// A stray byte before the echo is shown as it came, and not taken for the
// echo; the echo after it is.
TEST(CtlRaw, AByteBeforeTheEchoIsShownUnmarked) {
  PtyPeer peer;
  std::promise<Bytes> heard;
  std::thread controller = PlayOnce(peer, {0x0D, 0xCC, 0x0D}, heard);
  const CtlRun run = RunCtl({"--port", peer.path(), "raw", "CC", "--quiet", "300"});
  controller.join();
  EXPECT_EQ(heard.get_future().get(), Bytes{0xCC});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(TimesOut(run.out), "# ms  0D   13\n# ms  CC  204       echo\n# ms  0D   13\n");
}

// A stop asked for while bytes are awaited ends the wait at once, with the
// status that tells the signal, however long the quiet asked for.
TEST(CtlRaw, AStopEndsTheWaitForBytes) {
  PtyPeer peer;
  std::promise<Bytes> heard;
  std::future<Bytes> command = heard.get_future();
  std::thread controller = PlayOnce(peer, {}, heard);
  CtlProcess ctl({"--port", peer.path(), "raw", "CC", "--quiet", "30000"});
  const bool came = command.get() == Bytes{0xCC};
  controller.join();
  ASSERT_TRUE(came);
  ASSERT_EQ(kill(ctl.pid(), SIGINT), 0);
  const CtlRun run = ctl.Finish();
  EXPECT_EQ(run.status, 128 + SIGINT) << run.err;
  EXPECT_EQ(run.out, "");
}

struct BadCase {
  const char* name;
  std::vector<std::string> arguments;  // after --port PATH
  std::string err;                     // its first line
};

class CtlRawRefused : public testing::TestWithParam<BadCase> {};

// Refused before the port is opened, naming the word that is wrong.
TEST_P(CtlRawRefused, IsAUsageErrorNamingTheWord) {
  const BadCase& c = GetParam();
  EmulatedController controller(Variant::kTriad, {}, 0);
  ASSERT_TRUE(controller.ready());
  std::vector<std::string> arguments = {"--port", controller.path()};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const CtlRun run = RunCtl(arguments);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "korvel-ctl: " + c.err + "\nTry 'korvel-ctl --help'.\n");
  EXPECT_TRUE(controller.server().received().empty());
}

const BadCase kBadCases[] = {
    {"NotHex", {"raw", "CC", "zz"}, "'zz' is no hex bytes (pairs of hex digits, e.g. CC or \"FD 01\")"},
    {"OddDigits", {"raw", "FD 0"}, "'0' is no hex bytes (pairs of hex digits, e.g. CC or \"FD 01\")"},
    {"Prefixed", {"raw", "0xCC"}, "'0xCC' is no hex bytes (pairs of hex digits, e.g. CC or \"FD 01\")"},
    {"NoBytes", {"raw"}, "raw needs the bytes to send in hex (e.g. raw CC)"},
    {"QuietZero", {"raw", "CC", "--quiet", "0"}, "'0' is no --quiet in milliseconds (1 to 30000)"},
    {"MaxBytesTooMany", {"raw", "CC", "--max-bytes", "65537"}, "'65537' is no --max-bytes count (1 to 65536)"},
    {"QuietWithoutRaw", {"status", "--quiet", "5"}, "--quiet and --max-bytes work with raw"},
    {"BurnInOfRaw", {"raw", "CC", "--repeat", "2"},
     "--repeat, --interval and --stop-on-error work with status, config, set and command NAME"},
};

INSTANTIATE_TEST_SUITE_P(Ctl, CtlRawRefused, testing::ValuesIn(kBadCases), CaseName());

// --log keeps the exchange after the open: the bytes sent, how many came and
// why the taking ended, and the lines printed.
TEST(CtlRaw, TheRecordKeepsTheExchangeAsPrinted) {
  EmulatedController controller(Variant::kTriad, {}, 300);
  ASSERT_TRUE(controller.ready());
  char pattern[] = "/tmp/korvel-ctl-raw-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::string record = (dir / "record.txt").string();
  const CtlRun run = RunCtl({"--port", controller.path(), "--log", record, "raw", "EF"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string kept = ReadFile(record);
  std::filesystem::remove_all(dir);
  static const std::regex kTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d )");
  EXPECT_EQ(std::regex_replace(kept, kTime, ""), "open " + controller.path() +
                                                     ": Port is ready for communication.\nraw\nsent: EF\n"
                                                     "received: 2 bytes; the line was quiet for 1000 ms\n" +
                                                     run.out);
}

}  // namespace
