// Raw… and the console's Send never meet on the line: each is unavailable
// while the other waits. A test peer holds the line, so that the test decides
// when the reply comes.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "raw_dialog.h"
#include "session_fixture.h"

namespace {

RawDialog& OpenPane(ConsoleWindow& window, ConsoleSession& session) {
  window.viewItems().raw->trigger();
  if (session.rawDialog() == nullptr) throw std::runtime_error("Raw… opened no pane");
  return *session.rawDialog();
}

void Type(RawDialog& pane, const char* hex) { pane.findChild<QLineEdit*>()->setText(QString::fromUtf8(hex)); }

// Until the peer answers, the action waits and the window shows that it waits.
class RawPaneWaitTest : public SessionTest {
 protected:
  // Runs start; once the window shows that it waits, calls during (in the
  // middle of the action), then lets the peer answer with reply to the
  // first byte it received.
  void WhileWaiting(const std::function<void()>& start, const std::function<void()>& during,
                    const std::vector<unsigned char>& reply) {
    std::atomic<bool> seen{false};
    bool called = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (called || window.buttons().search->isEnabled()) return;
      called = true;
      during();
      seen = true;
    });
    poll.start(5);
    std::thread line([&] {
      port.receive(1);
      // Bounded: a window that never shows its wait fails below.
      for (int i = 0; i < 5000 && !seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      port.send(reply);
    });
    start();
    line.join();
    EXPECT_TRUE(called) << "the window never showed that it waits";
  }
};

TEST_F(RawPaneWaitTest, ThePanesSendIsUnavailableWhileACycleWaits) {
  OpenPort();
  RawDialog& pane = OpenPane(window, *session);
  ASSERT_TRUE(pane.sendButton()->isEnabled());
  Type(pane, "CC");
  bool enabledDuring = true;
  WhileWaiting([&] {
    controller.filterA->selectItemAtIndex(3);
    window.buttons().send->click();
  },
               [&] {
                 enabledDuring = pane.sendButton()->isEnabled();
                 pane.send();
               },
               {0x03, 0x0D});
  EXPECT_FALSE(enabledDuring);
  EXPECT_FALSE(pane.shown().has_value()) << "a raw exchange ran in the middle of the cycle";
  EXPECT_NE(Log().find("3           0x3\n13         0xD\n"), std::string::npos) << Log();
  EXPECT_TRUE(pane.sendButton()->isEnabled());
}

TEST_F(RawPaneWaitTest, TheConsolesSendIsUnavailableWhileARawExchangeWaits) {
  OpenPort();
  RawDialog& pane = OpenPane(window, *session);
  Type(pane, "41");
  bool enabledDuring = true;
  bool sentDuring = true;
  const std::string logBefore = Log();
  WhileWaiting([&] { pane.sendButton()->click(); },
               [&] {
                 enabledDuring = window.buttons().send->isEnabled();
                 controller.filterA->selectItemAtIndex(2);
                 sentDuring = session->runSend();
               },
               {0x41, 0x0D});
  EXPECT_FALSE(enabledDuring);
  EXPECT_FALSE(sentDuring);
  EXPECT_EQ(Log(), logBefore);
  ASSERT_TRUE(pane.shown().has_value());
  ASSERT_EQ(pane.shown()->received.size(), 2u);
  EXPECT_TRUE(pane.shown()->received[0].echo);
  EXPECT_EQ(pane.shown()->received[1].value, 0x0D);
  EXPECT_TRUE(window.buttons().send->isEnabled());
}

}  // namespace
