// Raw… in the desktop window against the emulated Triad: bytes typed in hex
// go out on the open line as they are, the table lists every byte that came
// back in order, the session record keeps the exchange, and the window's
// values stay.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_cycle.h"
#include "cycle_state.h"
#include "emulated_controller.h"
#include "raw_dialog.h"
#include "raw_text.h"
#include "console_session.h"
#include "console_window.h"
#include "port_setup.h"
#include "serial_state.h"
#include "tessaro_controller.h"

namespace {

constexpr char kRawSent[] =
    "Raw bytes sent: the window's values may no longer be the controller's; send Status (CC) to read them.";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

QLabel& Described(QWidget& pane, const char* description) {
  for (QLabel* label : pane.findChildren<QLabel*>()) {
    if (label->accessibleDescription() == QLatin1String(description)) return *label;
  }
  throw std::runtime_error(std::string("no label ") + description);
}

QPushButton& Button(QWidget& pane, const char* text) {
  for (QPushButton* button : pane.findChildren<QPushButton*>()) {
    if (button->text() == QString::fromUtf8(text)) return *button;
  }
  throw std::runtime_error(std::string("no button ") + text);
}

// The pane as the operator finds it: View, Raw….
RawDialog& OpenPane(ConsoleWindow& window, ConsoleSession& session) {
  window.viewItems().raw->trigger();
  if (session.rawDialog() == nullptr) throw std::runtime_error("Raw… opened no pane");
  return *session.rawDialog();
}

void Type(RawDialog& pane, const char* hex) { pane.findChild<QLineEdit*>()->setText(QString::fromUtf8(hex)); }

std::vector<std::string> Row(const QTableWidget& table, int row) {
  std::vector<std::string> cells;
  for (int column = 0; column < table.columnCount(); ++column) cells.push_back(table.item(row, column)->text().toStdString());
  return cells;
}

// The Triad emulated at 300 baud, opened through the window.
class RawPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSerialState();
    ResetCycleState();
    emulator::EmulatorOptions options;
    options.variant = emulator::Variant::kTriad;
    options.baud = 300;
    emulated = std::make_unique<EmulatedController>(options);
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

  std::string log() { return window.widget().findChild<QPlainTextEdit*>("receivedView")->toPlainText().toStdString(); }

  std::unique_ptr<EmulatedController> emulated;
  ConsoleWindow window;
  TessaroController controller;
  TessaroApp application;
  std::unique_ptr<ConsoleSession> session;
};

// A status query's bytes sent raw: the table lists the same bytes as the
// status query's cycle got, in order, the command's echo marked, at rising
// times; the record keeps the exchange; the window's values and log stay.
TEST_F(RawPaneTest, StatusQueryFillsTheTableInOrderAndTheRecordKeepsIt) {
  controller.otherCommand->selectItemAtIndex(1);
  window.buttons().send->click();
  const std::vector<unsigned char> status = LastCycle().reply;
  ASSERT_GT(status.size(), 2u);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("korvel-raw-pane-" + std::to_string(getpid()) + ".txt")).string();
  std::filesystem::remove(path);
  ASSERT_TRUE(session->startRecord(path));
  const std::vector<int32_t> wheels(std::begin(icomm0), std::end(icomm0));
  const std::vector<int32_t> settings(std::begin(scomm0), std::end(scomm0));
  const std::string logBefore = log();

  RawDialog& pane = OpenPane(window, *session);
  ASSERT_TRUE(pane.sendButton()->isEnabled());
  Type(pane, "cc");
  pane.sendButton()->click();

  ASSERT_TRUE(pane.shown().has_value());
  const QTableWidget& table = *pane.findChild<QTableWidget*>();
  ASSERT_EQ(table.rowCount(), static_cast<int>(status.size()));
  EXPECT_EQ(Row(table, 0), (std::vector<std::string>{RawByteCells(pane.shown()->received[0]).ms, "CC", "204", "", "echo"}));
  EXPECT_EQ(Row(table, table.rowCount() - 1)[1], "0D");
  double before = 0;
  for (int row = 0; row < table.rowCount(); ++row) {
    EXPECT_EQ(Row(table, row)[1], HexText({status[static_cast<std::size_t>(row)]})) << "row " << row;
    EXPECT_EQ(Row(table, row)[4], row == 0 ? "echo" : "") << "row " << row;
    const double ms = std::stod(Row(table, row)[0]);
    EXPECT_GE(ms, before) << "row " << row;
    before = ms;
  }
  EXPECT_EQ(Described(pane, "raw summary").text().toStdString(),
            "Sent CC; received " + Bytes(status.size()) + "; the line was quiet for 1000 ms.");
  EXPECT_EQ(window.statusLine().message(), kRawSent);
  // The remembered values stay; the log is the cycles'.
  EXPECT_EQ(std::vector<int32_t>(std::begin(icomm0), std::end(icomm0)), wheels);
  EXPECT_EQ(std::vector<int32_t>(std::begin(scomm0), std::end(scomm0)), settings);
  EXPECT_EQ(log(), logBefore);

  const std::string record = ReadFile(path);
  const std::string entry = " raw\n" + RawExchangeText(*pane.shown(), RawLimits{});
  EXPECT_NE(record.find(entry), std::string::npos) << record;
  EXPECT_EQ(entry.rfind(" raw\nsent: CC\nreceived: " + Bytes(status.size()) + "; the line was quiet for 1000 ms\n", 0), 0u)
      << entry;
  std::filesystem::remove(path);

  // Copy: the exchange as the record writes it; Clear empties the table.
  Button(pane, "Copy").click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), RawExchangeText(*pane.shown(), RawLimits{}));
  Button(pane, "Clear").click();
  EXPECT_EQ(table.rowCount(), 0);
  EXPECT_FALSE(pane.shown().has_value());
  EXPECT_FALSE(Button(pane, "Copy").isEnabled());
}

// What the field holds when it is no bytes: the pane says so and nothing
// goes out.
TEST_F(RawPaneTest, AFieldThatIsNoBytesIsToldAndNothingIsSent) {
  struct Case {
    std::string typed;
    std::string told;
  };
  const Case cases[] = {
      {"", "Type the bytes to send in hex, e.g. CC or FD 01."},
      {"C", "'C' is no hex bytes (pairs of hex digits, e.g. CC or FD 01)."},
      {"CC zz", "'zz' is no hex bytes (pairs of hex digits, e.g. CC or FD 01)."},
      {std::string(2 * (kMaxRawSend + 1), 'A'), "At most 256 bytes are sent at once."},
  };
  const std::size_t received = emulated->server().received().size();
  RawDialog& pane = OpenPane(window, *session);
  for (const Case& c : cases) {
    Type(pane, c.typed.c_str());
    pane.sendButton()->click();
    EXPECT_EQ(Described(pane, "raw message").text().toStdString(), c.told) << c.typed;
    EXPECT_FALSE(pane.shown().has_value()) << c.typed;
  }
  EXPECT_EQ(emulated->server().received().size(), received);
}

// Enter in the field sends the bytes once, as Send does.
TEST_F(RawPaneTest, EnterInTheFieldSendsOnce) {
  RawDialog& pane = OpenPane(window, *session);
  const std::size_t received = emulated->server().received().size();
  Type(pane, "5F");
  QLineEdit& field = *pane.findChild<QLineEdit*>();
  field.setFocus();
  QTest::keyClick(&field, Qt::Key_Return);
  ASSERT_TRUE(pane.shown().has_value());
  EXPECT_EQ(HexText(pane.shown()->sent), "5F");
  const std::vector<uint8_t> got = emulated->server().received();
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + static_cast<std::ptrdiff_t>(received), got.end()),
            std::vector<uint8_t>{0x5F});
}

// With no port open the pane's Send is unavailable.
TEST_F(RawPaneTest, SendIsUnavailableWithoutAnOpenPort) {
  RawDialog& pane = OpenPane(window, *session);
  EXPECT_TRUE(pane.sendButton()->isEnabled());
  window.buttons().close->click();
  EXPECT_FALSE(pane.sendButton()->isEnabled());
}

}  // namespace
