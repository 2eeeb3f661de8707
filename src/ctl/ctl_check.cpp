/*
 * Asks consent for a check and runs it. CheckConsent returns -1 to go on, or an exit status when
 * the check must not start. RunCheckCommand fills CheckOptions from the request and wires three
 * callbacks. configured sends the variant and configuration records. stepEnded prints each step's
 * line and redraws the progress line. holding sets what a second stop signal prints. After
 * RunCheck it clears the progress and cut-short lines, prints the summary or JSON, writes any
 * report, and turns the result into an exit status.
 */
#include "ctl_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "check_output.h"
#include "check_report.h"
#include "ctl_messages.h"
#include "setting_tables.h"
#include "html_report.h"
#include "progress_line.h"
#include "rack_channel.h"
#include "rack_variant.h"
#include "status_json.h"
#include "cycle_state.h"
#include "stop_request.h"

namespace {

// "wheel A", "wheels A and C", "shutters A and B"; empty when none is chosen.
std::string Named(const bool* chosen, int count, const char* kind) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Index 0 is device A, 1 is B and so on.
    if (chosen[i]) names.emplace_back(1, static_cast<char>('A' + i));
  }
  if (names.empty()) return {};
  std::string text = std::string(kind) + (names.size() > 1 ? "s " : " ") + names.front();
  // With chosen {true, false, true} and kind "wheel" the names are A and C. The text starts as
  // "wheels A", and C, the last name, joins with " and ", giving "wheels A and C". Three names
  // give "wheels A, B and C".
  for (std::size_t i = 1; i < names.size(); ++i) text += (i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// What the check will do to the devices chosen, in plain words, for the question.
std::string WhatMoves(const CtlRequest& r) {
  const std::string wheels = Named(r.wheels, 3, "wheel");
  const std::string shutters = Named(r.shutters, 2, "shutter");
  // Also true when no shutter is chosen; it is only read when shutters is not empty.
  const bool oneShutter = shutters.find(" and ") == std::string::npos;
  std::vector<std::string> does;
  if (!wheels.empty()) does.push_back("moves " + wheels + " to every filter position and at every speed");
  if (!shutters.empty()) {
    does.push_back("opens and closes " + shutters + " and sets " + (oneShutter ? "it" : "them") + " to every mode");
  }
  std::string text = "The check ";
  if (does.empty()) {
    text += "leaves the wheels and shutters as they are";
  } else {
    // does holds at most two entries, so front and back between them cover every case.
    text += does.front() + (does.size() > 1 ? ", and " + does.back() : std::string()) +
            ", where the controller has them connected";
    if (wheels.empty()) text += "; it leaves the wheels as they are";
    if (shutters.empty()) text += "; it leaves the shutters as they are";
  }
  text += ". On a Mono it also sets the trigger input and output, repeat numbers, both timers and the free run "
          "(never the free run's go). Each setting is verified by a status query, and the settings found are set "
          "again at the end.";
  if (r.ports.size() > 1) text += " This runs on each of the " + std::to_string(r.ports.size()) + " controllers at once.";
  text += " Light may reach a sample.";
  if (!wheels.empty()) text += " It takes about a minute a wheel at fast speeds, more at slow ones.";
  return text;
}

int ExitStatusOf(const CheckResult& result) {
  // A stop signal outranks everything, so a stopped check exits with 128 plus the signal even when
  // it also had failed steps. A lost port comes next, ahead of any verdict.
  if (StopSignal() != 0) return 128 + StopSignal();
  if (result.portGone) return kExitPort;
  if (result.verdict == CheckVerdict::kNoReply) return kExitNoReply;
  if (result.verdict == CheckVerdict::kBadReply) return kExitBadReply;
  // A check whose steps passed but whose restore of the found settings did not still exits as
  // failed steps.
  if (result.verdict == CheckVerdict::kFailed || !result.restored) return kExitFailedSteps;
  return kExitDone;
}

std::string WriteCheckReport(BurnInFiles& files, const CheckResult& result, const std::string& port,
                             const CtlRequest& r) {
  const RunDescription run = DescribeRunOf(r, files, result.configuration, port);
  if (files.reportToRack) {
    SendRackRecord(kRackReport, QString::fromStdString(CheckReportSectionHtml(run, result)));
    return {};
  }
  return KeepReport(files.report, CheckReportHtml(run, result));
}

// The user's answer, one line as the terminal hands it over; empty when a
// stop signal came first, at the end of input or on an error.
std::string ReadAnswer() {
  // One byte stays zero, so at most 15 bytes of the answer are taken.
  char answer[16] = {};
  if (!WaitForInputUnlessStopped(STDIN_FILENO)) return {};
  ssize_t got = -1;
  do {
    got = read(STDIN_FILENO, answer, sizeof answer - 1);
  } while (got < 0 && errno == EINTR && !StopRequested());
  // End of input (0) or an error (-1) gives an empty answer, which CheckConsent reads as a
  // refusal.
  return got > 0 ? std::string(answer, static_cast<std::size_t>(got)) : std::string();
}

// What a second stop signal says as it ends the process: the restore's
// settings, so that the user can put them back with set.
std::string CutShortLine(CheckOptions::Holding holding, const std::string& found) {
  switch (holding) {
    case CheckOptions::Holding::kSteps:
      return "korvel-ctl: the check was cut short before its restore; the controller may hold its last step's "
             "settings in place of those found: " + found + "\n";
    case CheckOptions::Holding::kRestore:
      return "korvel-ctl: the restore was cut short; the controller may hold some of the check's settings in place "
             "of those found: " + found + "\n";
    case CheckOptions::Holding::kFound:
      // Nothing moved from the found settings, so a second signal has nothing to add.
      break;
  }
  return {};
}

}  // namespace

int CheckConsent(const CtlRequest& r) {
  // -1 means go on with the check; any other value is the exit status.
  if (r.yes) return -1;
  // Both must be terminals: the answer comes on standard input and the question goes to standard
  // error.
  if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
    Tell("korvel-ctl: " + WhatMoves(r) + "\nkorvel-ctl: without a terminal to ask on, check needs --yes\n");
    return kExitUsage;
  }
  Tell(WhatMoves(r) + "\n");
  std::fputs("Start the check? [y/N] ", stderr);
  std::fflush(stderr);
  const std::string answer = ReadAnswer();
  // Only these two exact lines consent; "Y", "yes " or an empty answer all refuse.
  if (answer == "y\n" || answer == "yes\n") return -1;
  // The question's line is still open after Ctrl-C.
  if (StopRequested()) Tell("\n");
  Tell("korvel-ctl: check not started\n");
  // A refusal caused by a stop exits with the stopped status; a plain "no" exits as a usage error.
  return StopRequested() ? StoppedStatus() : kExitUsage;
}

int RunCheckCommand(LineSession& session, const CtlRequest& r, BurnInFiles& files, FILE* results) {
  CheckOptions options;
  for (int i = 0; i < 3; ++i) options.choice.wheel[i] = r.wheels[i];
  for (int i = 0; i < 2; ++i) options.choice.shutter[i] = r.shutters[i];
  options.maxMs = r.maxMs;
  options.maxDriftPercent = r.maxDriftPercent;
  // The check polls this between steps, so a stop signal ends it early.
  options.stopRequested = StopRequested;
  // The configuration reply identifies the controller.
  options.configured = [](const std::string& configuration) {
    SendVariantWhenKnown();
    SendRackRecord(kRackConfiguration, QString::fromStdString(configuration));
  };
  // A rack's parent owns the terminal: its controllers draw no line there.
  const bool progress = isatty(STDERR_FILENO) != 0 && !InRack();
  Progress last;
  options.stepEnded = [&](const CheckStep& step, const CheckProgress& counts) {
    // Erases the progress line before the step's line is printed, so the two do not share a
    // terminal line.
    if (progress) std::fputs("\r\033[K", stderr);
    if (!r.json) {
      std::fputs(StepLine(step).c_str(), results);
      std::fflush(results);
    }
    // Kept outside the callback so that the final progress record after RunCheck repeats the last
    // counts.
    last = {counts.done, counts.planned, counts.failed, "steps", counts.secondsLeft};
    SendProgress(last, false);
    if (progress) ShowProgress(stderr, last, false);
  };
  // progress is captured by value; the callback may run while a signal is being handled, after
  // this frame's other state has moved on.
  options.holding = [progress](CheckOptions::Holding holding, const std::string& found) {
    const std::string line = CutShortLine(holding, found);
    // Over the progress line, which a second signal leaves standing.
    SetCutShortLine(progress && !line.empty() ? "\r\033[K" + line : line);
  };
  KeepProgressLine(progress);
  const CheckResult result = RunCheck(session, options);
  last.secondsLeft = -1;
  // A check that ended before its plan was made has no count to give.
  if (last.planned > 0) SendProgress(last, true);
  // The check is over, so a second signal no longer needs to print the restore's settings.
  SetCutShortLine({});
  if (progress) std::fputs("\r\033[K", stderr);
  KeepProgressLine(false);
  // The summary goes to results even for a stopped or failed check; the exit status carries the
  // outcome.
  std::fputs((r.json ? CheckJson(result, WhoOf(r)) : CheckSummaryText(result, WhoOf(r))).c_str(), results);
  if (!result.notIdentified.empty()) {
    Tell("korvel-ctl: " + result.notIdentified + "; the check ended before anything moved: " + result.restoreNote +
         "\n");
  }
  int status = ExitStatusOf(result);
  if (files.report.opened() || files.reportToRack) {
    // session.path() names the port actually opened, which may have been found by a search rather
    // than given.
    if (const std::string failure = WriteCheckReport(files, result, session.path(), r);
        !failure.empty()) {
      Tell("korvel-ctl: " + failure + "\n");
      // A failed report turns only a successful check into a usage error; a check that already
      // failed keeps its own status.
      if (status == kExitDone) status = kExitUsage;
    }
  }
  return status;
}
