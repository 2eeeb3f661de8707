/*
 * Builds the console window from its layout form and connects each of the controller's outlets to
 * a Qt adapter around the widget of the same name. Four constant tables each pair a form member
 * with a controller member, and BindAll walks one table at a time, wrapping every widget in an
 * adapter that controls_ owns while the controller keeps only the raw pointer. The constructor
 * sets up the form, fonts, accessible names and number fields, and bind then runs once on the
 * built form. The log view holds one paragraph per cycle, which logEntries, setLogEntries and
 * replaceLastLogEntry read and rewrite.
 */
#include "console_window.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSizePolicy>
#include <QWidget>

#include "number_fields.h"
#include "qt_combo_box.h"
#include "qt_controls.h"
#include "ui_console_window.h"

namespace {

using Form = Ui::ConsoleWindowForm;

// One table entry: a pointer to the form's member that holds the widget, and a pointer to the
// controller's member that receives the adapter. OUTLET fills both from one name, so a control
// renamed in the layout or in the controller stops the build rather than binding the wrong
// control.
template <class Widget, class Outlet>
struct Binding {
  Widget* Form::*widget;
  Outlet* TessaroController::*outlet;
};

// The layout names each control after its outlet.
#define OUTLET(name) \
  { &Form::name, &TessaroController::name }

// valueControls also reads this table, so every list here is one in which Enter sends.
constexpr Binding<QComboBox, ComboBox> kComboBoxes[] = {
    OUTLET(filterA),      OUTLET(filterB),        OUTLET(filterC),      OUTLET(otherCommand),
    OUTLET(shutterAmode), OUTLET(shutterAstatus), OUTLET(shutterBmode), OUTLET(shutterBstatus),
    OUTLET(speedA),       OUTLET(speedB),         OUTLET(speedC),       OUTLET(timerType),
};

constexpr Binding<QLineEdit, TextField> kTextFields[] = {
    OUTLET(openField), OUTLET(repeatNumber), OUTLET(searchField), OUTLET(shutterAsteps), OUTLET(shutterBsteps),
    OUTLET(tHour),     OUTLET(tMinute),      OUTLET(tMsecond),    OUTLET(tSecond),       OUTLET(tTenthmsecond),
};

constexpr Binding<QLabel, Caption> kCaptions[] = {
    OUTLET(controllerTitle), OUTLET(filterAText),      OUTLET(filterBText),        OUTLET(filterCText),
    OUTLET(freerunText),     OUTLET(hourText),         OUTLET(minuteText),         OUTLET(msecondsText),
    OUTLET(secondsText),     OUTLET(shutterAmodeText), OUTLET(shutterAstatusText), OUTLET(shutterAstepsText),
    OUTLET(shutterAText),    OUTLET(shutterBmodeText), OUTLET(shutterBstatusText), OUTLET(shutterBstepsText),
    OUTLET(shutterBText),    OUTLET(speedAText),       OUTLET(speedBText),         OUTLET(speedCText),
    OUTLET(repeatnoText),    OUTLET(tenthmsText),      OUTLET(timerText),          OUTLET(wheelAText),
    OUTLET(wheelBText),      OUTLET(wheelCText),
};

constexpr Binding<QPlainTextEdit, TextView> kTextViews[] = {OUTLET(receivedView), OUTLET(statusView)};

#undef OUTLET

// Adapter is the Qt wrapper made for each widget; opening is given every widget of the table, and
// controls keeps the adapters alive.
template <class Adapter, class Widget, class Outlet, std::size_t N>
void BindAll(const Binding<Widget, Outlet> (&bindings)[N], const Form& form, TessaroController& controller,
             std::vector<std::unique_ptr<Control>>& controls, OpeningLayout& opening) {
  for (const auto& binding : bindings) {
    Widget& widget = *(form.*(binding.widget));
    widget.setAccessibleDescription(widget.objectName());
    opening.add(widget);
    // A control hidden for the attached controller keeps its place, so that
    // nothing below it moves when a reply reshapes the window.
    QSizePolicy policy = widget.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget.setSizePolicy(policy);
    // The controller takes the adapter's address before the unique_ptr moves into controls; moving
    // the pointer does not move the adapter, so the address stays good while controls holds it.
    auto adapter = std::make_unique<Adapter>(widget);
    controller.*(binding.outlet) = adapter.get();
    controls.push_back(std::move(adapter));
  }
}

}  // namespace

ConsoleWindow::ConsoleWindow() : widget_(std::make_unique<QWidget>()), form_(std::make_unique<Form>()) {
  // Must come first: every later step reads widgets that setupUi creates under widget_.
  form_->setupUi(widget_.get());
  // Across the top, outside the margins, as a main window's menu bar is.
  form_->windowLayout->setMenuBar(form_->menuBar);
  statusLine_ = std::make_unique<StatusLine>(*form_->portState, *form_->statusMessage);
  SetUpNumberFields(*widget_);
  // Found by assistive technology under their names, as the outlets are.
  for (QWidget* control : {static_cast<QWidget*>(form_->portChoice), static_cast<QWidget*>(form_->saveLogButton),
                           static_cast<QWidget*>(form_->recordButton), static_cast<QWidget*>(form_->clearButton)}) {
    control->setAccessibleDescription(control->objectName());
  }
  // The echo lines of the log put the hexadecimal value in a column of its own.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  form_->receivedView->setFont(fixed);
  form_->statusView->setFont(fixed);
  // The operator cannot edit the views, so nothing is to be undone: an undo
  // history would keep a copy of every cycle's text for the whole session.
  form_->receivedView->setUndoRedoEnabled(false);
  form_->statusView->setUndoRedoEnabled(false);
}

// Members are destroyed in reverse order, so controls_ and statusLine_ go before form_ and
// widget_, and no adapter outlives the widget it wraps.
ConsoleWindow::~ConsoleWindow() = default;

void ConsoleWindow::bind(TessaroController& controller, ::TessaroApp& application) {
  BindAll<QtComboBox>(kComboBoxes, *form_, controller, controls_, opening_);
  BindAll<QtTextField>(kTextFields, *form_, controller, controls_, opening_);
  BindAll<QtCaption>(kCaptions, *form_, controller, controls_, opening_);
  BindAll<QtTextView>(kTextViews, *form_, controller, controls_, opening_);

  widget_->setAccessibleDescription(widget_->objectName());
  // The window's own adapter joins controls_ like the others, so it lives as long as the window
  // object.
  auto window = std::make_unique<QtWindow>(*widget_, opening_);
  controller.myWindow = window.get();
  controls_.push_back(std::move(window));
  controller.TessaroApp = &application;
}

ActionButtons ConsoleWindow::buttons() const {
  return {form_->searchButton, form_->openButton, form_->sendButton, form_->closeButton, form_->exitButton};
}

std::vector<QWidget*> ConsoleWindow::valueControls() const {
  std::vector<QWidget*> controls;
  // The form's lists come straight from the table; number fields are looked up by object name, and
  // a name the layout lacks is skipped, which only makes the result shorter.
  for (const auto& binding : kComboBoxes) controls.push_back(form_.get()->*(binding.widget));
  for (const NumberField& number : kNumberFields) {
    if (auto* field = widget_->findChild<QLineEdit*>(number.name)) controls.push_back(field);
  }
  return controls;
}

KeepingControls ConsoleWindow::keepingControls() const {
  return {form_->portChoice, form_->searchField, form_->saveLogButton, form_->recordButton, form_->clearButton,
          form_->checkButton};
}

ViewItems ConsoleWindow::viewItems() const { return {form_->rawAction, form_->showTimesAction}; }

std::string ConsoleWindow::logText() const { return form_->receivedView->toPlainText().toStdString(); }

std::string ConsoleWindow::statusText() const { return form_->statusView->toPlainText().toStdString(); }

std::vector<std::string> ConsoleWindow::logEntries() const {
  std::vector<std::string> entries;
  const QTextDocument& document = *form_->receivedView->document();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // The paragraph after the last piece's end holds nothing.
    if (block == document.lastBlock() && block.text().isEmpty()) break;
    QString text = block.text();
    text.replace(QChar::LineSeparator, u'\n');
    const bool last = block == document.lastBlock();
    entries.push_back(text.toStdString() + (last ? "" : "\n"));
  }
  return entries;
}

void ConsoleWindow::setLogEntries(const std::vector<std::string>& entries) {
  QPlainTextEdit& view = *form_->receivedView;
  view.clear();
  QTextCursor cursor(view.document());
  for (const std::string& entry : entries) cursor.insertText(AsOneParagraph(entry));
  // Scrolled to the end so the newest cycle shows after the rewrite.
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

void ConsoleWindow::replaceLastLogEntry(const std::string& entry) {
  QTextDocument& document = *form_->receivedView->document();
  QTextBlock last = document.lastBlock();
  // Steps back over the empty paragraph that follows the last piece; when the document has a
  // single paragraph, that one is replaced even if empty, so an empty log simply receives entry.
  if (last.text().isEmpty() && last.previous().isValid()) last = last.previous();
  QTextCursor cursor(last);
  // The selection runs from the piece's start to the end of the document, so the empty paragraph
  // after it is replaced too.
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.insertText(AsOneParagraph(entry));
}

void ConsoleWindow::clearViews() {
  form_->receivedView->clear();
  form_->statusView->clear();
}
