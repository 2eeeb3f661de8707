// The lines at the foot of the window that say what the console is doing:
// on the left the port's state, always; beside it the latest message (a
// command under way, changes that were not sent, or whatever else a part of
// the window has to tell). Every part of the window writes here, through
// this class. Both texts wrap at word ends and the lines grow to show a long
// text whole; the tool tips hold the same texts.
#pragma once

#include <string>

class QLabel;

class StatusLine {
 public:
  StatusLine(QLabel& portState, QLabel& message);

  // Stays until the next port state.
  void showPortState(const std::string& text);
  // Replaces the message before it and stays until the next one or clear.
  void showMessage(const std::string& text);
  void clearMessage() { showMessage({}); }

  std::string portState() const;
  std::string message() const;

 private:
  QLabel& portState_;
  QLabel& message_;
};
