/*
 * Opens, fills and ends the burn-in's CSV and HTML report. OpenBurnInFiles must run first: it
 * stamps startedAt, which both the CSV and the report's description use. In a rack it opens no
 * file at all: it sends CSV rows to the parent and notes that the report goes there as well.
 * WriteBurnInReport later builds the run's description. It then either sends the report's section
 * as a record or writes the whole page through KeepReport, which keeps the temporary file past a
 * second stop signal.
 */
#include "burn_in_files.h"

#include "html_report.h"
#include "rack_channel.h"
#include "stop_request.h"

namespace {

void SendCsvLine(const std::string& line) { SendRackRecord(kRackCsv, QString::fromStdString(line)); }

}  // namespace

std::string OpenBurnInFiles(const CtlRequest& r, BurnInFiles& files) {
  // Stamped before either file opens, so the CSV's start and the report's start (through
  // DescribeRunOf) are the same instant.
  files.startedAt = std::chrono::system_clock::now();
  if (InRack()) {
    // In a rack each row becomes a kRackCsv record through SendCsvLine rather than a line in a
    // file.
    if (!r.csv.empty()) files.csv.handTo(SendCsvLine, files.startedAt);
    files.reportToRack = !r.report.empty();
    return {};
  }
  // The CSV opens before the report, so a CSV that cannot be opened ends the call before the
  // report's temporary file is made.
  if (!r.csv.empty()) {
    if (const std::string failure = files.csv.open(r.csv, files.startedAt); !failure.empty()) return failure;
  }
  if (!r.report.empty()) {
    if (const std::string problem = files.report.open(r.report); !problem.empty()) return problem;
  }
  return {};
}

std::string WriteBurnInReport(const CtlRequest& r, BurnInFiles& files, const BurnInSummary& summary,
                              const std::string& port) {
  // Neither a local report nor a rack's section was asked for: nothing to write.
  if (!files.report.opened() && !files.reportToRack) return {};
  const RunDescription run = DescribeRunOf(r, files, files.configuration, port);
  if (files.reportToRack) {
    SendRackRecord(kRackReport, QString::fromStdString(ReportSectionHtml(run, summary.statistics,
                                                                         BurnInVerdict(summary),
                                                                         VerdictDetail(summary))));
    return {};
  }
  // Outside a rack: the full page, not just a section, goes into the report file.
  return KeepReport(files.report, ReportHtml(run, summary.statistics, BurnInVerdict(summary), VerdictDetail(summary)));
}

std::string KeepReport(ReportFile& report, const std::string& html) {
  // Cleared before writing, so a second stop signal from here on leaves the temporary file in
  // place.
  SetRemovedAtSecondSignal({});
  return report.keep(html);
}

RunDescription DescribeRunOf(const CtlRequest& r, const BurnInFiles& files, const std::string& configuration,
                             const std::string& port) {
  RunDescription run = DescribeRun("korvel-ctl", configuration, port, files.startedAt,
                                   std::chrono::system_clock::now(), r.invocation);
  run.label = r.label;
  run.operatorName = r.operatorName;
  run.note = r.note;
  return run;
}
