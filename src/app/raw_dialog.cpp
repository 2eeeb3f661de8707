/*
 * Builds the Raw Bytes dialog and runs its exchange. send reads the field through ReadBytes, hands
 * the bytes to run_, and passes any exchange to showExchange, which keeps it in shown_ and fills
 * the summary and table. Clear and Copy are enabled only while an exchange is shown, since both
 * work on it. setLineOpen switches Send on and off from outside. Every note to the operator goes
 * through the one message label, each replacing the last.
 */
#include "raw_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

#include "raw_text.h"

namespace {

// Headers in the order showExchange fills each row's cells; the column count is taken from this
// array, so a new column here needs a matching cell there.
const char* const kColumns[] = {"ms", "hex", "dec", "char", "echo"};

constexpr char kNoBytes[] = "Type the bytes to send in hex, e.g. CC or FD 01.";

// Why the field's text is not bytes to send; empty when it is.
std::string ReadBytes(const QString& text, std::vector<unsigned char>& bytes) {
  // ParseHexBytes gives back the text it could not read, which is quoted to the operator; the
  // count checks follow only when everything parsed.
  if (const std::string bad = ParseHexBytes({text.toStdString()}, bytes); !bad.empty()) {
    return "'" + bad + "' is no hex bytes (pairs of hex digits, e.g. CC or FD 01).";
  }
  // Nothing typed is never sent: the operator gets the hint with an example instead.
  if (bytes.empty()) return kNoBytes;
  // Above kMaxRawSend the send is refused whole, never cut short.
  if (bytes.size() > static_cast<std::size_t>(kMaxRawSend)) {
    return "At most " + std::to_string(kMaxRawSend) + " bytes are sent at once.";
  }
  return {};
}

// Each cell is a new item; setItem hands it to the table, which deletes it when the row is
// replaced or removed.
QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

RawDialog::RawDialog(RunRaw run, const RawLimits& limits, QWidget* parent)
    : QDialog(parent), run_(std::move(run)), limits_(limits) {
  setWindowTitle(QStringLiteral("Raw Bytes"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(QString::fromStdString(
                               "Bytes in hex are sent as they are on the open line; every byte that comes back until "
                               "the line has been quiet for " +
                               std::to_string(limits_.quiet.count()) + " ms is listed with its time from the end of the send."),
                           this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* sendRow = new QHBoxLayout;
  bytes_ = new QLineEdit(this);
  bytes_->setPlaceholderText(QStringLiteral("Bytes in hex, e.g. CC or FD 01"));
  bytes_->setAccessibleDescription(QStringLiteral("raw bytes"));
  bytes_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  send_ = new QPushButton(QStringLiteral("Send"), this);
  send_->setAccessibleDescription(QStringLiteral("raw send"));
  sendRow->addWidget(bytes_, 1);
  sendRow->addWidget(send_);
  layout->addLayout(sendRow);
  summary_ = new QLabel(this);
  summary_->setAccessibleDescription(QStringLiteral("raw summary"));
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(summary_);
  table_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
  QStringList headers;
  for (const char* column : kColumns) headers << QString::fromLatin1(column);
  table_->setHorizontalHeaderLabels(headers);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows keep one height, the font's line plus a small margin, so a long exchange lists evenly.
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->setAccessibleDescription(QStringLiteral("raw bytes received"));
  layout->addWidget(table_, 1);
  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setAccessibleDescription(QStringLiteral("raw message"));
  layout->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  clear_ = new QPushButton(QStringLiteral("Clear"), this);
  copy_ = new QPushButton(QStringLiteral("Copy"), this);
  copy_->setToolTip(QStringLiteral("Puts the exchange on the clipboard as text, as the session record writes it"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(clear_);
  buttons->addWidget(copy_);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  clear_->setEnabled(false);
  copy_->setEnabled(false);
  // Enter in the field presses Send, and only Send.
  send_->setDefault(true);
  // An auto-default button takes Enter while it has focus, so only Send may be one.
  for (QPushButton* button : {clear_, copy_, close}) button->setAutoDefault(false);
  connect(send_, &QPushButton::clicked, this, &RawDialog::send);
  connect(clear_, &QPushButton::clicked, this, &RawDialog::clear);
  connect(copy_, &QPushButton::clicked, this, &RawDialog::copy);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(560, 520);
}

void RawDialog::send() {
  // send is public, so it checks the button itself: while no line is open nothing is parsed or
  // run.
  if (!send_->isEnabled()) return;
  std::vector<unsigned char> bytes;
  if (const std::string why = ReadBytes(bytes_->text(), bytes); !why.empty()) {
    showMessage(why);
    return;
  }
  // No exchange means the action did not run; the table and message keep what they showed.
  const std::optional<RawExchange> exchange = run_(bytes);
  if (!exchange) return;
  showMessage({});
  showExchange(*exchange);
}

void RawDialog::showExchange(const RawExchange& exchange) {
  shown_ = exchange;
  // An exchange with no bytes sent reads "nothing sent" instead of empty hex.
  const std::string sent = exchange.sent.empty() ? std::string("nothing sent") : HexText(exchange.sent);
  summary_->setText(QString::fromStdString("Sent " + sent + "; received " + Bytes(exchange.received.size()) + "; " +
                                           RawEndWords(exchange.end, limits_) + "."));
  // The row count follows the received bytes, so a shorter exchange drops the earlier rows; every
  // cell left is set anew below.
  table_->setRowCount(static_cast<int>(exchange.received.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const RawCells cells = RawByteCells(exchange.received[static_cast<std::size_t>(row)]);
    int column = 0;
    // Pointers keep the five texts in the order of kColumns.
    for (const std::string* text : {&cells.ms, &cells.hex, &cells.decimal, &cells.character, &cells.echo}) {
      table_->setItem(row, column++, Cell(*text));
    }
  }
  clear_->setEnabled(true);
  copy_->setEnabled(true);
}

void RawDialog::clear() {
  // Only the dialog forgets the exchange; with shown_ empty, copy does nothing until the next
  // send.
  shown_.reset();
  table_->setRowCount(0);
  summary_->clear();
  showMessage({});
  clear_->setEnabled(false);
  copy_->setEnabled(false);
}

void RawDialog::copy() {
  if (!shown_) return;
  QApplication::clipboard()->setText(QString::fromStdString(RawExchangeText(*shown_, limits_)));
  showMessage("The exchange was copied.");
}

void RawDialog::setLineOpen(bool open) {
  send_->setEnabled(open);
  // An empty tool tip while a line is open takes the explanation away.
  send_->setToolTip(open ? QString() : QStringLiteral("No port is open: open the controller's port first"));
}

void RawDialog::showMessage(const std::string& text) { message_->setText(QString::fromStdString(text)); }
