// What the window shows against what the controller holds, with emulated
// controllers: a value a Send left unsent is marked until it is sent or a
// status reply sets it; number fields keep what is typed and Send refuses
// what the commands cannot take, showing the remembered value again; Save
// Log names the controller open now.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_cycle.h"
#include "console_session.h"
#include "console_window.h"
#include "cycle_state.h"
#include "emulated_controller.h"
#include "line_session.h"
#include "port_setup.h"
#include "session_fixture.h"
#include "saved_log.h"
#include "serial_state.h"
#include "status_line.h"
#include "tessaro_controller.h"
#include "unsent_marks.h"

namespace {

using emulator::Variant;

constexpr int kStatusEntry = 1;
constexpr int kConfigurationEntry = 2;

// The window and its session; the controllers are emulators of the test's own.
class ShownValues : public SessionTest {
 protected:
  template <class W>
  W& Find(const char* name) {
    W* found = window.widget().findChild<W*>(name);
    if (found == nullptr) throw std::runtime_error(std::string("no ") + name);
    return *found;
  }

  // Opens the emulator's port and asks for its status, which identifies it.
  void OpenAndIdentify(EmulatedController& emulated) {
    ASSERT_TRUE(emulated.ready());
    controller.searchField->setStringValue(emulated.path());
    window.buttons().open->click();
    ASSERT_TRUE(portHealth.onLine);
    Send(kStatusEntry);
    ASSERT_NE(itype, kUnknown);
    emulated.server().clearReceived();
  }

  // Send, with a general command picked first when entry is not 0.
  void Send(int entry = 0) {
    if (entry != 0) controller.otherCommand->selectItemAtIndex(entry);
    window.buttons().send->click();
  }

  std::string Message() {
    static const std::regex kTime(R"(^Reply in \d+\.\d\d s(; )?)");
    return std::regex_replace(window.statusLine().message(), kTime, "");
  }
  std::string LastLog() { return WithoutSeparator(LastCycle().log); }

  // Types into a number field as the operator does, over what it showed.
  void Type(const char* field, const char* text) {
    QLineEdit& edit = Find<QLineEdit>(field);
    edit.setFocus();
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, QString::fromUtf8(text));
  }

};

constexpr ValueRef kWheelBFilter{true, kFilterB};

// Shutter A and wheel B changed for one Send: the shutter's command goes,
// wheel B shows filter 3 that the controller never got, marked until a
// status reply shows what it holds; the Send between names it.
TEST_F(ShownValues, AWheelLeftUnsentIsMarkedNamedAndClearedByAStatusReply) {
  EmulatedController triad(Variant::kTriad);
  ASSERT_NO_FATAL_FAILURE(OpenAndIdentify(triad));
  QComboBox& filterB = Find<QComboBox>("filterB");
  const QString ownToolTip = filterB.toolTip();

  controller.shutterAstatus->selectItemAtIndex(1);
  controller.filterB->selectItemAtIndex(3);
  Send();
  EXPECT_EQ(triad.server().received(), Bytes{0xAA}) << "one command per Send";
  EXPECT_TRUE(session->unsentMarks().marked(kWheelBFilter));
  EXPECT_FALSE(session->unsentMarks().marked({false, kShutterAstatus})) << "the shutter's state was sent";
  EXPECT_FALSE(filterB.styleSheet().isEmpty()) << "no visible mark";
  EXPECT_EQ(filterB.toolTip().toStdString(), "not sent: the controller may hold filter 0");
  EXPECT_EQ(filterB.currentText().toStdString(), "Filter 3");

  Send();
  EXPECT_EQ(triad.server().received(), Bytes{0xAA}) << "nothing else changed: nothing is sent";
  EXPECT_EQ(Message(), "wheel B shows filter 3, not sent: pick it again to send it");
  EXPECT_TRUE(session->unsentMarks().marked(kWheelBFilter));

  Send(kStatusEntry);
  EXPECT_FALSE(session->unsentMarks().marked(kWheelBFilter));
  EXPECT_TRUE(filterB.styleSheet().isEmpty());
  EXPECT_EQ(filterB.toolTip(), ownToolTip);
  EXPECT_EQ(filterB.currentText().toStdString(), "Filter 0") << "the window shows what the controller holds";
  Send();
  EXPECT_EQ(Message(), "Nothing changed since the last Send; nothing sent.");
}

// Picking the marked item again sends it; so does typing into a marked field.
TEST_F(ShownValues, PickingAMarkedValueAgainSendsIt) {
  EmulatedController triad(Variant::kTriad);
  ASSERT_NO_FATAL_FAILURE(OpenAndIdentify(triad));
  controller.shutterAstatus->selectItemAtIndex(1);
  controller.filterB->selectItemAtIndex(3);
  controller.shutterBstatus->selectItemAtIndex(2);
  Send();
  ASSERT_EQ(triad.server().received(), Bytes{0xAA});
  Send();
  EXPECT_EQ(Message(),
            "wheel B shows filter 3 and shutter B shows open conditional, not sent: pick each again to send it");

  QComboBox& filterB = Find<QComboBox>("filterB");
  filterB.setFocus();
  QTest::keyClick(&filterB, Qt::Key_Down);
  QTest::keyClick(&filterB, Qt::Key_Up);
  ASSERT_EQ(filterB.currentIndex(), 3);
  Send();
  EXPECT_EQ(triad.server().received(), (Bytes{0xAA, 0x83})) << "wheel B to filter 3";
  EXPECT_FALSE(session->unsentMarks().marked(kWheelBFilter));
  EXPECT_TRUE(session->unsentMarks().marked({false, kShutterBstatus}));
  EXPECT_EQ(triad.server().state().wheels[1].filter, 3);
}

// A minus sign or a letter stays in the field as typed; Send refuses what
// the command cannot take with its own message, sends nothing and shows
// the remembered value again.
TEST_F(ShownValues, NumberFieldsKeepWhatIsTypedAndSendRefusesIt) {
  EmulatedController mono(Variant::kMono);
  ASSERT_NO_FATAL_FAILURE(OpenAndIdentify(mono));
  controller.shutterAmode->selectItemAtIndex(2);
  controller.shutterAsteps->setStringValue("20");
  Send();
  controller.repeatNumber->setStringValue("300");
  Send();
  controller.tHour->setStringValue("2");
  Send();
  const Bytes sent = mono.server().received();
  ASSERT_EQ(sent.size(), 12u) << "the steps, the repeat number and the time";
  ASSERT_EQ(Bytes(sent.begin(), sent.begin() + 6), (Bytes{0xDE, 0x14, 0xFA, 0xF0, 0x01, 0x2C}));
  mono.server().clearReceived();

  const struct {
    const char* field;
    const char* typed;
    const char* shownAfter;
    const char* refusal;
    const char* note;  // what the status line says the text read as
  } cases[] = {
      {"shutterAsteps", "-5", "20", "** Invalid command **\nNeutral density steps\nmust be between 1-144.\n", ""},
      {"shutterAsteps", "abc", "20", "** Invalid command **\nNeutral density steps\nmust be between 1-144.\n",
       "shutter A steps \"abc\" reads as 0. "},
      {"repeatNumber", "-7", "300", "** Invalid command **\nRepeat number must be greater than 0.\n", ""},
      {"tHour", "-1", "2", "** Invalid value **\nTime values can not be negative.\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " typed " + c.typed);
    Type(c.field, c.typed);
    EXPECT_EQ(Find<QLineEdit>(c.field).text().toStdString(), c.typed) << "a character was dropped";
    Send();
    EXPECT_EQ(mono.server().received(), Bytes{}) << "sent";
    EXPECT_EQ(LastLog(), c.refusal);
    EXPECT_EQ(Find<QLineEdit>(c.field).text().toStdString(), c.shownAfter);
    EXPECT_EQ(window.statusLine().message().rfind(c.note, 0), 0u) << window.statusLine().message();
  }
}

// Save Log's header after a Triad, then a Duo on another port: the Duo's
// variant and configuration text, never the Triad's.
TEST_F(ShownValues, SaveLogNamesTheControllerOpenNow) {
  EmulatedController triad(Variant::kTriad);
  EmulatedController duo(Variant::kDuoWheelShutter);
  ASSERT_NO_FATAL_FAILURE(OpenAndIdentify(triad));
  Send(kConfigurationEntry);
  const std::string triadText = ConfigurationText(LastCycle().reply);
  ASSERT_FALSE(triadText.empty());
  EXPECT_EQ(session->savedLogHeader().configuration, triadText);
  EXPECT_EQ(session->savedLogHeader().variant, "triad");

  controller.searchField->setStringValue(duo.path());
  window.buttons().open->click();
  ASSERT_TRUE(portHealth.onLine);
  SavedLogHeader header = session->savedLogHeader();
  EXPECT_EQ(header.port, duo.path());
  EXPECT_EQ(header.variant, "") << "not identified yet";
  EXPECT_EQ(header.configuration, "") << "the Triad's text";

  Send(kConfigurationEntry);
  header = session->savedLogHeader();
  const std::string duoText = ConfigurationText(LastCycle().reply);
  ASSERT_NE(duoText, triadText);
  EXPECT_EQ(header.variant, "duo-wheel-shutter");
  EXPECT_EQ(header.configuration, duoText);
  const std::string saved = SavedLogText(header, window.logText(), window.statusText());
  EXPECT_NE(saved.find("\nController: duo-wheel-shutter\nConfiguration: " + duoText + "\n"), std::string::npos)
      << saved;

  window.buttons().close->click();
  header = session->savedLogHeader();
  EXPECT_EQ(header.port + header.variant + header.configuration, "") << "no port open";
}

}  // namespace
