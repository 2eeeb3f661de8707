/*
 * Turns a finished rack run into its HTML report. Each controller's row becomes a line of the
 * overview table, its outcome mapped to a colour class, and the report section its records told
 * becomes its own section, in the rows' order. The page, titled by command and controller count,
 * goes to KeepReport, whose words, empty on success, are returned.
 */
#include "rack_report_page.h"

#include "burn_in_files.h"
#include "korvel_version.h"
#include "rack_report.h"

namespace {

// The overview's colour of each outcome.
const char* VerdictClass(ControllerOutcome outcome) {
  switch (outcome) {
    case ControllerOutcome::kPassed:
      return "passed";
    case ControllerOutcome::kSilent:
      return "silent";
    case ControllerOutcome::kStopped:
      return "stopped";
    case ControllerOutcome::kFailed:
      break;
  }
  // kFailed, and any value outside the named cases, fall through to "failed".
  return "failed";
}

// "Check of 4 controllers", "Burn-in of 8 controllers".
std::string Title(const CtlRequest& r, std::size_t controllers) {
  // Any command other than "check" is titled a burn-in.
  return std::string(r.command == "check" ? "Check" : "Burn-in") + " of " + std::to_string(controllers) +
         " controllers";
}

}  // namespace

std::string WriteRackReport(const CtlRequest& r, ReportFile& file, std::chrono::system_clock::time_point startedAt,
                            const std::vector<ControllerRow>& rows, const std::vector<ControllerTold>& told) {
  // The end time is taken here, when the report is written.
  const RackDescription rack{startedAt,  std::chrono::system_clock::now(), std::string("korvel-ctl ") + kKorvelVersion,
                             r.invocation, r.operatorName, r.note, r.label};
  std::vector<RackRow> overview;
  std::vector<std::string> sections;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ControllerRow& row = rows[i];
    // The label is the rack's, in its table: every controller was given the same.
    overview.push_back({row.port, row.variant, {}, row.verdict, VerdictClass(row.outcome), row.failures, row.duration,
                        row.message});
    // A row with no entry in told gets an empty section, so sections stay in step with the
    // overview's rows.
    sections.push_back(i < told.size() ? told[i].report : std::string());
  }
  return KeepReport(file, RackReportHtml(Title(r, rows.size()), rack, overview, sections));
}
