// How a burn-in tells what keeps going wrong: a message that repeats is one
// line and its count, a controller that falls silent ends the run after
// --max-silent unanswered cycles with the rounds left counted as not sent,
// and the failure list puts a drift before the cycles' failures, each kind
// under its count.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "ctl_process.h"
#include "emulated_controller.h"

namespace {

using namespace std::chrono_literals;
using emulator::Device;
using emulator::Variant;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A summary's setting row: its cells split on blanks.
std::vector<std::string> RowOf(const std::string& summary, const std::string& setting) {
  for (const std::string& line : Lines(summary)) {
    if (line.rfind(setting + " ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream words(line);
    for (std::string w; words >> w;) cells.push_back(w);
    return cells;
  }
  return {};
}

TEST(RepeatedMessages, AThousandRefusedRoundsWriteTheMessageOnceAndItsCount) {
  EmulatedController controller(Variant::kTriad, {Device::kWheelC});
  ASSERT_TRUE(controller.ready());
  const CtlRun run =
      RunCtl({"--port", controller.path(), "--repeat", "1000", "--always-send", "set", "wheelC.filter=1"});
  EXPECT_EQ(run.status, 2) << run.err;
  const std::string message =
      "korvel-ctl: wheelC.filter=1: this controller takes no such value here (a device that is not connected "
      "takes none)";
  EXPECT_EQ(run.err, message + "\n" + message + " (repeated 999 times)\n");
  EXPECT_NE(run.out.find("\nrefusals: 1000\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nrefused: 1000\n"), std::string::npos) << run.out;
  // Nothing went out for the refused setting: only the on-line byte and the first status query.
  EXPECT_EQ(controller.server().received(), (std::vector<uint8_t>{0xEE, 0xCC}));
}

// Each row: the controller answers `answered` commands (the on-line byte is
// one) and then nothing; a status burn-in of `repeat` rounds.
struct SilentCase {
  const char* name;
  std::vector<std::string> options;  // before the command
  int answered;
  int repeat;
  int lastRound;  // the round the run ends with
  bool endedSilent;
};

const SilentCase kSilentCases[] = {
    {"TenInARowByDefault", {}, 12, 40, 21, true},
    {"AsFewAsAsked", {"--max-silent", "3"}, 3, 8, 5, true},
    {"NeverWithZero", {"--max-silent", "0"}, 3, 5, 5, false},
};

class FallingSilent : public testing::TestWithParam<SilentCase> {};

TEST_P(FallingSilent, EndsTheRunWithTheRoundsLeftNotSent) {
  const SilentCase& c = GetParam();
  emulator::EmulatorOptions options;
  options.baud = 0;
  options.silentAfter = c.answered;
  EmulatedController controller(options);
  ASSERT_TRUE(controller.ready());
  std::vector<std::string> words = {"--port", controller.path(), "--repeat", std::to_string(c.repeat)};
  words.insert(words.end(), c.options.begin(), c.options.end());
  words.push_back("status");
  const CtlRun run = RunCtl(words);

  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(run.out.rfind("verdict: no reply\n", 0), 0u) << run.out;
  const int silent = c.lastRound - c.answered + 1;
  const int left = c.repeat - c.lastRound;
  EXPECT_NE(run.out.find("\nrounds: " + std::to_string(c.lastRound) + " of " + std::to_string(c.repeat) + "\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nno replies: " + std::to_string(silent) + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nnot sent: " + std::to_string(left) + "\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\nended: " + std::to_string(silent) + " no replies in a row\n") != std::string::npos,
            c.endedSilent) << run.out;
  // The status row: run, failed, not sent.
  const std::vector<std::string> row = RowOf(run.out, "status");
  ASSERT_GE(row.size(), 4u) << run.out;
  EXPECT_EQ(row[1], std::to_string(c.lastRound));
  EXPECT_EQ(row[2], std::to_string(silent));
  EXPECT_EQ(row[3], std::to_string(left));
  // The no-reply message once, then its count.
  const std::vector<std::string> err = Lines(run.err);
  ASSERT_EQ(err.size(), 2u) << run.err;
  EXPECT_EQ(err[0].rfind("korvel-ctl: no reply within 1 s", 0), 0u);
  EXPECT_EQ(err[1], err[0] + " (repeated " + std::to_string(silent - 1) + " times)");
}

INSTANTIATE_TEST_SUITE_P(Ctl, FallingSilent, testing::ValuesIn(kSilentCases), CaseName());

// A wearing motor under a limit below every move: 28 slow moves and both
// settings drifting. The drifts, the point of such a run, come first.
TEST(FailureList, PutsTheDriftsFirstThenEachKindUnderItsCount) {
  emulator::EmulatorOptions options;
  options.baud = 0;
  options.moveTime = 40ms;
  options.wear = {Device::kWheelA, 20, 2};
  EmulatedController controller(options);
  ASSERT_TRUE(controller.ready());
  const CtlRun run = RunCtl({"--port", controller.path(), "--repeat", "14", "--max-ms", "20", "--max-drift", "10",
                             "set", "wheelA.filter=9", "wheelA.filter=0"});
  EXPECT_EQ(run.status, 7) << run.err;
  const std::size_t list = run.out.find("\nfailures: 30\nround ");
  ASSERT_NE(list, std::string::npos) << run.out;
  std::vector<std::string> lines = Lines(run.out.substr(list + 1));
  ASSERT_GE(lines.size(), 27u) << run.out;
  EXPECT_EQ(lines[2], "drift over the limit: 2");
  for (int i : {3, 4}) {
    EXPECT_TRUE(std::regex_search(lines[i], std::regex("^-  .*  drift over the limit  "))) << lines[i];
  }
  EXPECT_EQ(lines[5], "over the limit: 28");
  for (int i = 6; i < 26; ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], std::regex("^[0-9]+ .*  over the limit  "))) << lines[i];
  }
  EXPECT_EQ(lines[26], "and 8 more");
}

}  // namespace
