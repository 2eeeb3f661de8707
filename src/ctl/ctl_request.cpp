/*
 * Reads korvel-ctl's command line into a CtlRequest. ReadCommandLine sets up a QCommandLineParser
 * from Options and answers --help and --version itself. Read then fills the request in a fixed
 * order: burn-in numbers, Mismatch, ports, check devices, limits, who, raw limits, positional
 * words, then the burn-in plan. The first non-empty message stops the chain and is printed as a
 * usage error. The order matters because later steps read fields set earlier, such as r.repeat,
 * r.command and r.log. OptionTakesValue builds the same option list, so the controller's argument
 * copy reads values as the parser does.
 */
#include "ctl_request.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>

#include "burn_in.h"
#include "burn_in_plan.h"
#include "korvel_version.h"
#include "port_list.h"
#include "raw_text.h"
#include "setting_tables.h"
#include "usage_text.h"

namespace {

// One member per option; an option's value name (PATH, N, MS, …) is what makes it take a value. A
// new option must also go into All, or neither the parser nor OptionTakesValue knows it.
struct Options {
  QCommandLineOption port{"port",
                          "Serial device or network address to open (default: search as Search does); given "
                          "more than once, check, status or a burn-in runs on every port at once.",
                          "PATH"};
  QCommandLineOption portsFrom{"ports-from", "Also the ports FILE lists, one a line (# begins a comment).", "FILE"};
  // A rack run's parent starts each controller's process with it.
  QCommandLineOption rackFd{"rack-fd", "A rack run's controller: its records go to descriptor FD.", "FD"};
  QCommandLineOption rackCommand{"rack-command", "A rack run's controller: the command the user typed.", "TEXT"};
  QCommandLineOption json{"json",
                          "Print the result as JSON: status's decoded settings, config's variant and text, a "
                          "command's reply, one object per port or per setting, a burn-in's summary; with each "
                          "cycle's times; raw's bytes."};
  QCommandLineOption list{"list", "command: list the general command names and what each sends."};
  QCommandLineOption verbose{"verbose",
                             "Print each cycle's log (reply bytes in decimal and hex) and times, and the search's "
                             "progress lines on standard error."};
  QCommandLineOption repeat{"repeat",
                            "Burn-in: run the command (or set's settings in order) N times, then print a summary.",
                            "N"};
  QCommandLineOption interval{"interval", "Burn-in: pause MS milliseconds between rounds.", "MS"};
  QCommandLineOption stopOnError{"stop-on-error",
                                 "Burn-in: stop at the first refusal, missing or bad reply, mismatch, or cycle over --max-ms."};
  QCommandLineOption maxSilent{"max-silent",
                               "Burn-in: end after N cycles in a row without a reply (default 10; 0: never).",
                               "N"};
  QCommandLineOption verifyEvery{"verify-every",
                                 "Burn-in of set: a status query after every K rounds, which must report what was "
                                 "set.",
                                 "K"};
  QCommandLineOption csv{"csv", "Burn-in: append one row per cycle to FILE (CSV with a header line).", "FILE"};
  QCommandLineOption report{"report", "Burn-in or check: write an HTML report to FILE, which must not exist yet.", "FILE"};
  QCommandLineOption yes{"yes", "check: run without asking (needed without a terminal)."};
  QCommandLineOption wheels{"wheels", "check: the wheels to set, a comma list of A, B, C, or none.", "LIST"};
  QCommandLineOption shutters{"shutters", "check: the shutters to set, a comma list of A, B, or none.", "LIST"};
  QCommandLineOption maxMs{"max-ms",
                           "Burn-in or check: a cycle (a check: a move) slower than MS milliseconds fails; "
                           "SETTING=MS for one setting of a burn-in (repeatable).",
                           "[SETTING=]MS"};
  QCommandLineOption maxDrift{"max-drift",
                              "Burn-in or check: a setting whose last tenth's median is slower than its first "
                              "tenth's by more than PERCENT fails (a check: moves of one speed and distance that "
                              "differ between the wheels by more).",
                              "PERCENT"};
  QCommandLineOption alwaysSend{"always-send",
                                "Burn-in of set: send every setting every round, also when the controller "
                                "already has it."};
  QCommandLineOption label{"label", "Burn-in or check: the controller's serial number or name, for the results.",
                           "TEXT"};
  QCommandLineOption operatorName{"operator", "Burn-in or check: who ran it, for the results.", "NAME"};
  QCommandLineOption note{"note", "Burn-in or check: why it was run, for the results.", "TEXT"};
  QCommandLineOption quiet{"quiet",
                            "raw: stop taking bytes once the line has been quiet for MS milliseconds (default "
                            "1000, at most 30000).",
                            "MS"};
  QCommandLineOption maxBytes{"max-bytes",
                              "raw: stop once N bytes came (default 256, at most 65536); raw stops 60 s after its "
                              "send in any case.",
                              "N"};
  QCommandLineOption log{"log", "Append a session record of the search, the open and every cycle to FILE.", "FILE"};
  QCommandLineOption version{"version", "Show the version."};
  QCommandLineOption help{{"h", "help"}, "Show this help."};
};

// The help text lists the options in this order.
QList<QCommandLineOption> All(const Options& o) {
  return {o.port, o.portsFrom, o.rackFd, o.rackCommand, o.json, o.list, o.verbose, o.log, o.repeat, o.interval, o.stopOnError,
          o.maxSilent, o.verifyEvery, o.csv, o.report, o.maxMs, o.maxDrift, o.alwaysSend, o.label, o.operatorName, o.note,
          o.yes, o.wheels, o.shutters, o.quiet, o.maxBytes, o.version, o.help};
}

int UsageError(const std::string& message) {
  // Returns kExitUsage, so callers can return this call's result as the exit status.
  std::fprintf(stderr, "korvel-ctl: %s\nTry 'korvel-ctl --help'.\n", message.c_str());
  return kExitUsage;
}

// value is written even on failure. For --repeat, "0" reads as 0 but fails the low of 1, and "ten"
// fails toInt itself.
bool ReadBounded(const QString& text, int low, int high, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok && value >= low && value <= high;
}

// The checks between options and the command they belong to.
std::string Mismatch(const CtlRequest& r, bool repeatGiven, bool intervalGiven, bool maxSilentGiven) {
  if (r.list && r.command != "command") return "--list works with command only";
  // Everything but ports and raw counts as repeatable here, check included; check's own refusal
  // comes a few lines below.
  const bool burnIn = r.command != "ports" && r.command != "raw";
  if ((repeatGiven || intervalGiven || r.stopOnError) && (!burnIn || r.list)) {
    return "--repeat, --interval and --stop-on-error work with status, config, set and command NAME";
  }
  // --interval is the pause between repeats, so it needs --repeat.
  if (intervalGiven && !repeatGiven) return "--interval needs --repeat";
  // check is excluded even with --repeat, so --max-silent on a check always fails here.
  if (maxSilentGiven && (!repeatGiven || r.command == "check")) return "--max-silent works with --repeat";
  if (r.command == "check" && (repeatGiven || intervalGiven || r.stopOnError || !r.csv.empty())) {
    return "--repeat, --interval, --stop-on-error and --csv do not work with check";
  }
  // A report without --repeat is allowed only for check, which writes one for its single run.
  if (!repeatGiven && (r.verifyEvery > 0 || !r.csv.empty() || (!r.report.empty() && r.command != "check"))) {
    return "--verify-every, --csv and --report need --repeat";
  }
  if (r.verifyEvery > 0 && r.command != "set") return "--verify-every works with set";
  return {};
}

// raw's bytes: hex pairs, in words of their own or together.
std::string ReadRawBytes(const std::vector<std::string>& words, std::vector<unsigned char>& bytes) {
  // ParseHexBytes returns the word it could not read, which is quoted back to the user.
  if (const std::string bad = ParseHexBytes(words, bytes); !bad.empty()) {
    return "'" + bad + "' is no hex bytes (pairs of hex digits, e.g. CC or \"FD 01\")";
  }
  if (bytes.empty()) return "raw needs the bytes to send in hex (e.g. raw CC)";
  // kMaxRawSend caps what one raw sends; the cap is checked after parsing, on the whole byte
  // count.
  if (bytes.size() > static_cast<std::size_t>(kMaxRawSend)) {
    return "raw sends at most " + std::to_string(kMaxRawSend) + " bytes";
  }
  return {};
}

std::string ReadArguments(CtlRequest& r, const QStringList& arguments) {
  std::vector<std::string> words;
  for (const QString& a : arguments) words.push_back(a.toStdString());
  if (r.command == "set") {
    if (words.empty()) return "set needs KEY=VALUE";
    std::string error;
    r.settings = ParseSettings(words, error);
    // Only a parse that worked, with --verify-every given, is checked for keys a status reply
    // cannot confirm.
    if (error.empty() && r.verifyEvery > 0) {
      if (const std::string keys = UnverifiableKeys(r.settings); !keys.empty()) {
        return "--verify-every cannot verify " + keys + ": no status reply shows which timer was chosen "
               "(set a time after it)";
      }
    }
    return error;
  }
  if (r.command == "command" && !r.list) {
    if (words.size() != 1) return "command needs one NAME (see command --list)";
    // FindGeneralCommand gives nullptr for a name it does not know; command --list skips this and
    // takes no NAME.
    r.general = FindGeneralCommand(words[0].c_str());
    return r.general == nullptr ? "unknown command name '" + words[0] + "'" : std::string();
  }
  if (r.command == "raw") return ReadRawBytes(words, r.rawBytes);
  // The remaining commands take no words; the first extra one is named.
  if (!words.empty()) return "unexpected word '" + words[0] + "'";
  return {};
}

// How long raw takes bytes, and how many.
std::string ReadRawLimits(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  const bool given = parser.isSet(o.quiet) || parser.isSet(o.maxBytes);
  if (given && r.command != "raw") return "--quiet and --max-bytes work with raw";
  int value = 0;
  if (parser.isSet(o.quiet)) {
    // --quiet is milliseconds from 1 to kMaxRawQuiet; when it is not given, rawLimits keeps its
    // own default.
    if (!ReadBounded(parser.value(o.quiet), 1, static_cast<int>(kMaxRawQuiet.count()), value)) {
      return "'" + parser.value(o.quiet).toStdString() + "' is no --quiet in milliseconds (1 to " +
             std::to_string(kMaxRawQuiet.count()) + ")";
    }
    r.rawLimits.quiet = std::chrono::milliseconds(value);
  }
  if (parser.isSet(o.maxBytes)) {
    if (!ReadBounded(parser.value(o.maxBytes), 1, kMaxRawMaxBytes, value)) {
      return "'" + parser.value(o.maxBytes).toStdString() + "' is no --max-bytes count (1 to " +
             std::to_string(kMaxRawMaxBytes) + ")";
    }
    r.rawLimits.maxBytes = value;
  }
  return {};
}

std::string ReadBurnIn(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  int value = 0;
  if (parser.isSet(o.repeat)) {
    // --repeat is 1 to kMaxRepeat. When it is not given, r.repeat is left alone, and later steps
    // read a repeat of 0 as no burn-in.
    if (!ReadBounded(parser.value(o.repeat), 1, kMaxRepeat, value)) {
      return "'" + parser.value(o.repeat).toStdString() + "' is no --repeat count (1 to " + std::to_string(kMaxRepeat) + ")";
    }
    r.repeat = value;
  }
  if (parser.isSet(o.interval)) {
    // 0 is allowed: no pause between rounds.
    if (!ReadBounded(parser.value(o.interval), 0, kMaxIntervalMs, value)) {
      return "'" + parser.value(o.interval).toStdString() + "' is no --interval in milliseconds";
    }
    r.interval = std::chrono::milliseconds(value);
  }
  if (parser.isSet(o.maxSilent)) {
    // 0 is allowed and, as the option's help says, means the run never ends for silence.
    if (!ReadBounded(parser.value(o.maxSilent), 0, kMaxRepeat, value)) {
      return "'" + parser.value(o.maxSilent).toStdString() + "' is no --max-silent count (0 to " +
             std::to_string(kMaxRepeat) + ")";
    }
    r.maxSilent = value;
  }
  if (parser.isSet(o.verifyEvery)) {
    if (!ReadBounded(parser.value(o.verifyEvery), 1, kMaxRepeat, value)) {
      return "'" + parser.value(o.verifyEvery).toStdString() + "' is no --verify-every count (1 to " +
             std::to_string(kMaxRepeat) + ")";
    }
    r.verifyEvery = value;
  }
  // value() is empty both when --csv is missing and when it is given as "--csv="; isSet tells the
  // two apart.
  r.csv = parser.value(o.csv).toStdString();
  if (parser.isSet(o.csv) && r.csv.empty()) return "--csv needs a file";
  r.report = parser.value(o.report).toStdString();
  if (parser.isSet(o.report) && r.report.empty()) return "--report needs a file";
  return {};
}

// "A,C" or "none": which of count devices (A, B, …) a check may set.
bool ReadDevices(const QString& list, bool* chosen, int count) {
  // Everything is cleared first, so a list replaces the request's defaults instead of adding to
  // them.
  for (int i = 0; i < count; ++i) chosen[i] = false;
  if (list == "none") return true;
  for (const QString& name : list.split(',')) {
    // "A,C" with count 3 sets A and C. "D" is refused because its code is at least 'A' + 3. "a"
    // and "" are refused too: lowercase is above the range, and an empty name has size 0.
    if (name.size() != 1 || name[0] < 'A' || name[0].unicode() >= 'A' + count) return false;
    chosen[name[0].unicode() - 'A'] = true;
  }
  return true;
}

std::string ReadCheck(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  r.yes = parser.isSet(o.yes);
  const bool given = r.yes || parser.isSet(o.wheels) || parser.isSet(o.shutters);
  if (given && r.command != "check") return "--yes, --wheels and --shutters work with check";
  if (parser.isSet(o.wheels) && !ReadDevices(parser.value(o.wheels), r.wheels, 3)) {
    return "'" + parser.value(o.wheels).toStdString() + "' is no --wheels list (A, B, C, comma-separated, or none)";
  }
  if (parser.isSet(o.shutters) && !ReadDevices(parser.value(o.shutters), r.shutters, 2)) {
    return "'" + parser.value(o.shutters).toStdString() + "' is no --shutters list (A, B, comma-separated, or none)";
  }
  return {};
}

// A positive number of milliseconds or percent, at most high.
bool ReadLimit(const std::string& text, double high, double& value) {
  bool ok = false;
  value = QString::fromStdString(text).toDouble(&ok);
  // Zero, negatives and text that is not a number all fail; e.g. "250.5" with high 60000 passes.
  return ok && value > 0 && value <= high;
}

std::string ReadLimits(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  // ReadBurnIn has already run, so r.repeat reflects --repeat.
  const bool burnIn = r.repeat > 0;
  const bool limited = parser.isSet(o.maxMs) || parser.isSet(o.maxDrift);
  if (limited && !burnIn && r.command != "check") return "--max-ms and --max-drift work with --repeat and check";
  for (const QString& given : parser.values(o.maxMs)) {
    const std::string text = given.toStdString();
    // The last '=' splits: "move=250" sets 250 ms for "move", and "250" alone is the limit for
    // every cycle. A plain limit given twice keeps the later one.
    const size_t equals = text.rfind('=');
    double ms = 0;
    if (!ReadLimit(equals == std::string::npos ? text : text.substr(equals + 1), kMaxIntervalMs, ms)) {
      return "'" + text + "' is no --max-ms limit (milliseconds above 0, or SETTING=MS)";
    }
    if (equals == std::string::npos) {
      r.maxMs = ms;
    } else if (equals == 0 || !burnIn) {
      return "'" + text + "' is no --max-ms limit (SETTING=MS needs a setting and --repeat)";
    } else {
      r.settingMaxMs.emplace_back(text.substr(0, equals), ms);
    }
  }
  // The drift limit is above 0 and at most 10000 percent.
  if (parser.isSet(o.maxDrift) && !ReadLimit(parser.value(o.maxDrift).toStdString(), 10000, r.maxDriftPercent)) {
    return "'" + parser.value(o.maxDrift).toStdString() + "' is no --max-drift percentage (above 0, at most 10000)";
  }
  r.alwaysSend = parser.isSet(o.alwaysSend);
  if (r.alwaysSend && (!burnIn || r.command != "set")) return "--always-send works with set and --repeat";
  return {};
}

std::string ReadWho(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  const bool given = parser.isSet(o.label) || parser.isSet(o.operatorName) || parser.isSet(o.note);
  // Relies on ReadBurnIn having set r.repeat before this runs.
  if (given && r.repeat == 0 && r.command != "check") return "--label, --operator and --note work with --repeat and check";
  r.label = parser.value(o.label).toStdString();
  r.operatorName = parser.value(o.operatorName).toStdString();
  r.note = parser.value(o.note).toStdString();
  // Pairs each text with its option's name, so the message names the option that held the bad
  // character.
  const std::pair<const char*, const std::string*> texts[] = {
      {"--label", &r.label}, {"--operator", &r.operatorName}, {"--note", &r.note}};
  for (const auto& [option, text] : texts) {
    // Each text must be a single line, as the option's message says: no line end, tab or other
    // control character.
    if (HoldsControlCharacter(*text)) {
      return std::string(option) + " takes one line of text: no line end, tab or other control character";
    }
  }
  return {};
}

// Several ports: check, status and burn-ins only, each controller in a
// process of its own; a session record is one port's.
std::string ReadPorts(const QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  for (const QString& given : parser.values(o.port)) {
    if (given.isEmpty()) return "--port needs a path";
    // Ports from --port come first in the order given, then those from each --ports-from file.
    r.ports.push_back(given.toStdString());
  }
  for (const QString& file : parser.values(o.portsFrom)) {
    if (file.isEmpty()) return "--ports-from needs a file";
    // ReadPortsFile appends to r.ports. The emptiness test after it counts ports from --port and
    // earlier files as well.
    if (std::string problem = ReadPortsFile(file.toStdString(), r.ports); !problem.empty()) return problem;
    if (r.ports.empty()) return "the port list " + file.toStdString() + " names no port";
  }
  if (const std::string problem = PortsProblem(r.ports); !problem.empty()) return problem;
  // The first port is the one single-port commands use; with no port, r.port is left as it was.
  if (!r.ports.empty()) r.port = r.ports.front();
  if (parser.isSet(o.rackFd)) {
    // A controller's descriptor is 3 or above (0 to 2 are the standard streams) and comes with
    // exactly one port.
    if (!ReadBounded(parser.value(o.rackFd), 3, 1 << 20, r.rackFd) || r.ports.size() != 1) {
      return "--rack-fd takes a descriptor (3 or above) and one --port";
    }
  }
  // A negative r.rackFd is read as no --rack-fd given.
  if (parser.isSet(o.rackCommand) && r.rackFd < 0) return "--rack-command works with --rack-fd";
  if (r.ports.size() < 2) return {};
  // r.repeat is already read, so a burn-in on several ports passes; config, set without --repeat,
  // command and raw do not.
  if (r.command != "check" && r.command != "status" && r.repeat == 0) {
    return "several ports work with check, status and burn-ins (--repeat)";
  }
  // Read filled r.log before ReadPorts runs, so this test sees it.
  if (!r.log.empty()) return "--log keeps the record of one port; name one --port";
  return {};
}

std::string Read(QCommandLineParser& parser, const Options& o, CtlRequest& r) {
  QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) return "no command given";
  // takeFirst removes the command, so the positional words left are its arguments.
  r.command = positional.takeFirst().toStdString();
  if (FindCtlCommand(r.command.c_str()) == nullptr) return "unknown command '" + r.command + "'";
  r.log = parser.value(o.log).toStdString();
  if (parser.isSet(o.log) && r.log.empty()) return "--log needs a file";
  r.json = parser.isSet(o.json);
  r.list = parser.isSet(o.list);
  r.verbose = parser.isSet(o.verbose);
  r.stopOnError = parser.isSet(o.stopOnError);
  std::string error = ReadBurnIn(parser, o, r);
  // Mismatch gets whether each option was given, since a value left at its default cannot show
  // that.
  if (error.empty()) error = Mismatch(r, parser.isSet(o.repeat), parser.isSet(o.interval), parser.isSet(o.maxSilent));
  if (error.empty()) error = ReadPorts(parser, o, r);
  if (error.empty()) error = ReadCheck(parser, o, r);
  if (error.empty()) error = ReadLimits(parser, o, r);
  if (error.empty()) error = ReadWho(parser, o, r);
  if (error.empty()) error = ReadRawLimits(parser, o, r);
  if (error.empty()) error = ReadArguments(r, positional);
  if (error.empty()) error = BurnInPlanProblem(r);
  return error;
}

}  // namespace

int ReadCommandLine(int argc, char** argv, CtlRequest& request, FILE* results) {
  Options o;
  // Hidden from --help but still parsed, since the rack's parent passes them on the command line.
  o.rackFd.setFlags(QCommandLineOption::HiddenFromHelp);
  o.rackCommand.setFlags(QCommandLineOption::HiddenFromHelp);
  QCommandLineParser parser;
  parser.setApplicationDescription("Drives a Korvel controller from the shell, cycle by cycle as the console does.");
  parser.addOptions(All(o));
  parser.addPositionalArgument("COMMAND", "ports, status, config, set, command, raw or check.", "COMMAND [ARGS]");
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  // parse fails on an unknown option or an option missing its value; its own text is shown.
  if (!parser.parse(arguments)) return UsageError(parser.errorText().toStdString());
  if (parser.isSet(o.help)) {
    const std::string help = UsageText(parser.helpText().toStdString());
    std::fputs(help.c_str(), results);
    return kExitDone;
  }
  if (parser.isSet(o.version)) {
    std::fprintf(results, "korvel-ctl %s\n", kKorvelVersion);
    return kExitDone;
  }
  const std::string error = Read(parser, o, request);
  // The invocation always starts with "korvel-ctl", whatever path the program was started by; Read
  // has already run, so this change does not reach it.
  arguments[0] = "korvel-ctl";
  // A rack's controller reports the command the user typed, not its own.
  request.invocation =
      parser.isSet(o.rackCommand) ? parser.value(o.rackCommand).toStdString() : arguments.join(' ').toStdString();
  // -1 means the request is complete and the caller goes on; otherwise the usage error's exit
  // status.
  return error.empty() ? -1 : UsageError(error);
}

bool OptionTakesValue(const std::string& name) {
  const QString wanted = QString::fromStdString(name);
  // Names here carry no dashes: "label" gives true (value TEXT), "json" gives false, and a name no
  // option has gives false.
  for (const QCommandLineOption& option : All(Options())) {
    if (option.names().contains(wanted)) return !option.valueName().isEmpty();
  }
  return false;
}
