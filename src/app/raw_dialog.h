// Raw…: any bytes typed in hex sent as they are on the console's open line,
// and a table of every byte that came back for the last exchange, with its
// time from the end of the send, hex, decimal, character and whether it was
// taken for the echo. The exchange runs as one of the window's actions, so
// it never meets a command cycle on the line; Copy puts the exchange on the
// clipboard as the session record writes it.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "raw_exchange.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class RawDialog : public QDialog {
 public:
  // run sends the bytes and hands back what came, or nothing when it did
  // not run (another action runs).
  using RunRaw = std::function<std::optional<RawExchange>(const std::vector<unsigned char>&)>;
  RawDialog(RunRaw run, const RawLimits& limits, QWidget* parent);

  // Send: the field's bytes, or why they are none.
  void send();
  // Empties the table; the session record keeps the exchange.
  void clear();
  // The exchange shown, as text, on the clipboard.
  void copy();
  // Send is available only while a line is open.
  void setLineOpen(bool open);

  QPushButton* sendButton() const { return send_; }
  // The exchange the table shows; empty when none.
  const std::optional<RawExchange>& shown() const { return shown_; }

 private:
  void showExchange(const RawExchange& exchange);
  void showMessage(const std::string& text);

  RunRaw run_;
  RawLimits limits_;
  QLineEdit* bytes_;
  QPushButton* send_;
  QLabel* summary_;
  QTableWidget* table_;
  QPushButton* copy_;
  QPushButton* clear_;
  QLabel* message_;
  std::optional<RawExchange> shown_;
};
