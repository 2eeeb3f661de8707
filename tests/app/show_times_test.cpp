// Show times in the View menu: off, the log holds the cycles' own text,
// which Save Log writes; on, every line of every cycle has the time of day
// and the cycle's reply time before it, also for the cycles logged before it
// was chosen; off again, the log is the cycles' own text once more.
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "command_cycle.h"
#include "console_session.h"
#include "console_window.h"
#include "cycle_state.h"
#include "emulated_controller.h"
#include "port_setup.h"
#include "saved_log.h"
#include "serial_state.h"
#include "tessaro_controller.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ShowTimesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSerialState();
    ResetCycleState();
    emulated = std::make_unique<EmulatedController>(emulator::Variant::kTriad);
    ASSERT_TRUE(emulated->ready());
    window.bind(controller, application);
    session = std::make_unique<ConsoleSession>(window, controller);
    controller.endProgram = [] {};
    window.widget().show();
    controller.searchField->setStringValue(emulated->path());
    window.buttons().open->click();
    ASSERT_TRUE(portHealth.onLine);
  }
  void TearDown() override {
    session.reset();
    if (fileDescriptor >= 0) ClosePort();
    emulated.reset();
  }

  // A status query, as the operator sends it; its log text.
  std::string statusQuery() {
    controller.otherCommand->selectItemAtIndex(1);
    window.buttons().send->click();
    return LastCycle().log;
  }
  // Send with nothing changed: only the separator, and no reply.
  std::string nothingChanged() {
    window.buttons().send->click();
    return LastCycle().log;
  }
  void showTimes(bool on) {
    QAction& item = *window.viewItems().showTimes;
    if (item.isChecked() != on) item.trigger();
    ASSERT_EQ(item.isChecked(), on);
  }

  std::unique_ptr<EmulatedController> emulated;
  ConsoleWindow window;
  TessaroController controller;
  TessaroApp application;
  std::unique_ptr<ConsoleSession> session;
};

TEST_F(ShowTimesTest, OnPutsTimesBesideEveryCyclesLinesAndOffTakesThemAway) {
  EXPECT_FALSE(window.viewItems().showTimes->isChecked());
  std::string plain = statusQuery();
  plain += nothingChanged();
  EXPECT_EQ(window.logText(), plain);
  const std::string saved = SavedLogText(session->savedLogHeader(), window.logText(), window.statusText());
  EXPECT_NE(saved.find("\nLog\n" + plain + "\nStatus\n"), std::string::npos) << saved;

  showTimes(true);
  const std::string later = statusQuery();
  const std::vector<std::string> lines = Lines(window.logText());
  ASSERT_EQ(lines.size(), Lines(plain + later).size());
  // A reply's lines have its time; the Send that sent nothing has none.
  const std::regex replied(R"(\d\d:\d\d:\d\d\.\d{3} +\d+\.\d ms  .*)");
  const std::regex unreplied(R"(\d\d:\d\d:\d\d\.\d{3} +-  \*{40})");
  const std::size_t statusLines = Lines(later).size();
  const std::size_t nothingLine = Lines(plain).size() - 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string own = Lines(plain + later)[i];
    EXPECT_EQ(lines[i].substr(kLogStampWidth), own) << i;
    EXPECT_TRUE(std::regex_match(lines[i], i == nothingLine ? unreplied : replied)) << lines[i];
  }
  // Every line of one cycle has the same column.
  for (std::size_t i = 1; i < statusLines; ++i) EXPECT_EQ(lines[i].substr(0, kLogStampWidth), lines[0].substr(0, kLogStampWidth));

  showTimes(false);
  EXPECT_EQ(window.logText(), plain + later);
  const std::string last = nothingChanged();
  EXPECT_EQ(window.logText(), plain + later + last);

  // Clear forgets the cycles' times with their text.
  window.keepingControls().clear->click();
  const std::string afterClear = statusQuery();
  showTimes(true);
  EXPECT_EQ(UntimedLog(window.logText()), afterClear);
  EXPECT_EQ(Lines(window.logText()).size(), Lines(afterClear).size());
}

}  // namespace
