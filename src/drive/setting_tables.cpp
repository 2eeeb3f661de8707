/*
 * Holds the fixed tables the command line is parsed and described by: its commands, the general
 * command list's names, the keys set accepts, the exit statuses and the named values of some keys.
 * Callers get each table as a span, or look an entry up by its exact name through one linear
 * search shared by all of them.
 */
#include "setting_tables.h"

#include <cstring>

namespace {

// Descriptions that run long carry their own newline and six-space indent inside the string.
constexpr CtlCommand kCommands[] = {
    {"ports", "[--json]", "list the serial ports in search order; * marks the one a search picks"},
    {"status", "[--json]", "query the status and print the report (or the decoded settings)"},
    {"config", "[--json]", "query the configuration and print the variant and the echoed text"},
    {"set", "KEY=VALUE...", "set what the window sets, one command cycle per key (a key may repeat)"},
    {"command", "NAME | --list", "send one entry of the general command list"},
    {"raw", "HEX...",
     "send these bytes as they are (hex pairs: CC, \"FD 01\") and print every\n      byte received with its time "
     "until the line is quiet (--quiet, --max-bytes);\n      nothing is decoded"},
    {"check", "[--yes] [--wheels LIST] [--shutters LIST]",
     "set every connected wheel, shutter and Mono setting through its values,\n      verify each by a status "
     "query, time the moves, restore the settings\n      found (moves wheels and opens shutters)"},
};

// The numbers of the entries 10 to 12 and 16 to 23 are repeated in kFreeRun, kTtlIn and kTtlOut:
// ttl-in-disable is 16 here and disable is 16 in kTtlIn, so changing one without the other makes
// them disagree.
constexpr GeneralCommandName kGeneralCommands[] = {
    {"status", 1, "CC"},
    {"config", 2, "FD"},
    {"ef", 3, "EF"},
    {"on-line", 4, "EE"},
    {"cf", 5, "CF"},
    {"ce", 6, "CE"},
    {"fb", 7, "FB"},
    {"triad-combined", 8, "DF, wheels A and B and both shutter states (Triad)"},
    {"triad-batch", 9, "BD, the changed wheel and shutter settings, BE (Triad)"},
    {"free-run-go", 10, "FA F3 (Mono)"},
    {"free-run-power-on", 11, "FA F1 (Mono)"},
    {"free-run-trigger", 12, "FA F2 (Mono)"},
    {"bf", 13, "BF"},
    {"fa-c0", 14, "FA C0 (Mono)"},
    {"fa-c1", 15, "FA C1 (Mono)"},
    {"ttl-in-disable", 16, "FA A0 (Mono)"},
    {"ttl-in-high", 17, "FA A1 (Mono)"},
    {"ttl-in-low", 18, "FA A2 (Mono)"},
    {"ttl-in-rising", 19, "FA A3 (Mono)"},
    {"ttl-in-falling", 20, "FA A4 (Mono)"},
    {"ttl-out-disable", 21, "FA B0 (Mono)"},
    {"ttl-out-high", 22, "FA B1 (Mono)"},
    {"ttl-out-low", 23, "FA B2 (Mono)"},
};

// The third field is the wheel or shutter by its letter, 0 for A, 1 for B and 2 for C, and 0 for
// keys that name none.
constexpr SetKey kSetKeys[] = {
    {"wheelA.filter", KeyKind::kFilter, 0, "0 to 9"},
    {"wheelA.speed", KeyKind::kSpeed, 0, "0 to 7"},
    {"wheelB.filter", KeyKind::kFilter, 1, "0 to 9"},
    {"wheelB.speed", KeyKind::kSpeed, 1, "0 to 7"},
    {"wheelC.filter", KeyKind::kFilter, 2, "0 to 9"},
    {"wheelC.speed", KeyKind::kSpeed, 2, "0 to 7"},
    {"shutterA.state", KeyKind::kShutterState, 0, "closed, open, conditional"},
    {"shutterA.mode", KeyKind::kShutterMode, 0, "fast, soft, nd"},
    {"shutterA.steps", KeyKind::kShutterSteps, 0, "a number"},
    {"shutterB.state", KeyKind::kShutterState, 1, "closed, open, conditional"},
    {"shutterB.mode", KeyKind::kShutterMode, 1, "fast, soft, nd"},
    {"shutterB.steps", KeyKind::kShutterSteps, 1, "a number"},
    {"timer", KeyKind::kTimer, 0, "closed, exposure"},
    {"time", KeyKind::kTime, 0, "H:M:S, H:M:S.mmm or H:M:S.mmmt (t: tenths of ms)"},
    {"repeat", KeyKind::kRepeat, 0, "a number or continuous"},
    {"ttlIn", KeyKind::kTtlIn, 0, "disable, high, low, rising, falling"},
    {"ttlOut", KeyKind::kTtlOut, 0, "disable, high, low"},
    {"freeRun", KeyKind::kFreeRun, 0, "go, power-on, trigger"},
};

// The last entry is not one status: 128 is the base a signal's number is added to, so SIGINT,
// signal 2, ends the run with 130.
constexpr ExitStatus kExitStatuses[] = {
    {kExitDone, "done"},
    {kExitUsage, "usage error: unknown command, key, value or name, or a burn-in that would\n"
                 "      send nothing"},
    {kExitRefused, "refused: the setting or command was refused; why is on standard error"},
    {kExitNoReply, "no reply: the controller did not answer (raw: no byte came)"},
    {kExitPort, "port not found, not opened, held by another program, gone during the run, or\n"
                "      a plain serial port picked by the search (name it with --port)"},
    {kExitBadReply, "bad reply: bytes came that are not the command's whole reply (no echo, cut\n"
                    "      short, or a status reply that does not decode whole or holds a code no\n"
                    "      controller sends; also a check whose identification replies were not\n"
                    "      whole, which then changed nothing)"},
    {kExitMismatch, "mismatch: a burn-in's --verify-every query reported a setting other than the\n"
                    "      one set"},
    {kExitFailedSteps, "failed: a check's steps failed (the controller reported other than set), or a\n"
                       "      burn-in's cycle or setting was over its --max-ms or --max-drift"},
    {128, "+N: stopped by signal N, after the summary (130 SIGINT, 143 SIGTERM, 141 SIGPIPE)"},
};

// Names in the order kSetKeys lists them, numbered from 0.
constexpr ValueName kStates[] = {{"closed", 0}, {"open", 1}, {"conditional", 2}};
constexpr ValueName kModes[] = {{"fast", 0}, {"soft", 1}, {"nd", 2}};
constexpr ValueName kTimers[] = {{"closed", 0}, {"exposure", 1}};
// These keys send an entry of the general command list: the value is the
// entry's index in the window's list as it opens.
constexpr ValueName kTtlIn[] = {{"disable", 16}, {"high", 17}, {"low", 18}, {"rising", 19}, {"falling", 20}};
constexpr ValueName kTtlOut[] = {{"disable", 21}, {"high", 22}, {"low", 23}};
constexpr ValueName kFreeRun[] = {{"go", 10}, {"power-on", 11}, {"trigger", 12}};

// Searches the table front to back and returns the first entry whose field equals name exactly by
// strcmp, so case matters and a later duplicate is never reached; nullptr when none matches. field
// points at the member compared, which lets one search serve every table.
template <typename T>
const T* FindByName(std::span<const T> table, const char* name, const char* T::*field) {
  for (const T& entry : table) {
    if (std::strcmp(entry.*field, name) == 0) return &entry;
  }
  return nullptr;
}

}  // namespace

// The constexpr arrays convert to spans of their own length, so callers see every entry and no end
// marker.
std::span<const CtlCommand> CtlCommands() { return kCommands; }
std::span<const GeneralCommandName> GeneralCommandNames() { return kGeneralCommands; }
std::span<const SetKey> SetKeys() { return kSetKeys; }
std::span<const ExitStatus> ExitStatuses() { return kExitStatuses; }

const CtlCommand* FindCtlCommand(const char* name) {
  return FindByName(CtlCommands(), name, &CtlCommand::name);
}

// "status" is both a command and a general command name; each lookup searches only its own table.
const GeneralCommandName* FindGeneralCommand(const char* name) {
  return FindByName(GeneralCommandNames(), name, &GeneralCommandName::name);
}

// Only the full key finds an entry: "wheelA" alone returns nullptr.
const SetKey* FindSetKey(const char* key) { return FindByName(SetKeys(), key, &SetKey::key); }

// Only kinds whose values are names have a table here; every other kind, such as kFilter or kTime,
// gets an empty span.
std::span<const ValueName> ValueNamesOf(KeyKind kind) {
  switch (kind) {
    case KeyKind::kShutterState:
      return kStates;
    case KeyKind::kShutterMode:
      return kModes;
    case KeyKind::kTimer:
      return kTimers;
    case KeyKind::kTtlIn:
      return kTtlIn;
    case KeyKind::kTtlOut:
      return kTtlOut;
    case KeyKind::kFreeRun:
      return kFreeRun;
    default:
      return {};
  }
}
