// korvel-ctl: the controller's commands from the shell. It drives the same
// controller object, command cycle, encoders and reply interpreters as the
// desktop console, on a headless window.
#include <QCoreApplication>
#include <QGuiApplication>

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "ctl_request.h"
#include "ctl_run.h"
#include "rack_channel.h"
#include "rack_run.h"
#include "setting_tables.h"
#include "results_output.h"
#include "stop_request.h"

namespace {

// Without a desktop session the toolkit says it picked a runtime directory
// of its own, on every run: no message for a script's standard error.
void QuietAboutRuntimeDirectory(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith("QStandardPaths: ")) return;
  std::fputs(qFormatLogMessage(type, context, message).toLocal8Bit().append('\n').constData(), stderr);
}

// A report's charts are drawn with text, which takes a GUI application; with
// no display, on the offscreen platform. Every other run needs Qt Core only.
std::unique_ptr<QCoreApplication> ApplicationFor(int& argc, char** argv) {
  bool report = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") break;
    report = report || word == "--report" || word.starts_with("--report=");
  }
  if (!report) return std::make_unique<QCoreApplication>(argc, argv);
  qInstallMessageHandler(QuietAboutRuntimeDirectory);
  if (setenv("QT_QPA_PLATFORM", "offscreen", 0) != 0) {
    std::fprintf(stderr, "korvel-ctl: cannot choose the offscreen platform - %s(%d).\n", std::strerror(errno), errno);
  }
  return std::make_unique<QGuiApplication>(argc, argv);
}

// A rack's controller process is started through /proc/self/exe, which
// the kernel names "exe": it takes its program's name back, for ps and pgrep.
void NameAfterProgram(const char* program) {
  const char* slash = std::strrchr(program, '/');
  const char* name = slash != nullptr ? slash + 1 : program;
  // The kernel keeps the first 15 bytes.
  if (prctl(PR_SET_NAME, *name != '\0' ? name : "korvel-ctl") != 0) {
    std::fprintf(stderr, "korvel-ctl: cannot name its process - %s(%d).\n", std::strerror(errno), errno);
  }
}

}  // namespace

int main(int argc, char** argv) {
  FILE* results = SeparateResults();
  if (results == nullptr) {
    std::fprintf(stderr, "korvel-ctl: cannot set up standard output - %s(%d).\n", std::strerror(errno), errno);
    return kExitUsage;
  }
  // The parser's help names the program from the application's arguments.
  const std::unique_ptr<QCoreApplication> application = ApplicationFor(argc, argv);
  CtlRequest request;
  int status = ReadCommandLine(argc, argv, request, results);
  if (status < 0) {
    if (!InstallStopHandlers()) {
      std::fprintf(stderr, "korvel-ctl: cannot handle its stop signals - %s(%d).\n", std::strerror(errno), errno);
    }
    if (request.rackFd >= 0) NameAfterProgram(argv[0]);
    OpenRackChannel(request.rackFd);
    status = request.ports.size() > 1 ? RunRack(request, argc, argv, results) : RunRequest(request, results);
  }
  // A result that could not be written is no result.
  if (std::fclose(results) != 0 && status == kExitDone) status = kExitUsage;
  return status;
}
