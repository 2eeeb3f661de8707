/*
 * Writes korvel-ctl's messages to standard error. Write erases a kept progress line before each
 * message. Tell adds folding: between FoldRepeatedMessages and TellRepeatCounts, a text seen
 * before is counted in folded instead of written. TellRepeatCounts then writes each repeated text
 * once, on one line, with its count. KeepProgressLine sets the flag Write reads and hands the same
 * erase sequence to the serial link's diagnostics. All of this is file-level state shared by every
 * caller.
 */
#include "ctl_messages.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <vector>

#include "diagnostics.h"
#include "line_timing.h"
#include "network_address.h"
#include "open_failure.h"
#include "port_holder.h"
#include "serial_state.h"

namespace {

constexpr char kEraseLine[] = "\r\033[K";

// Set by KeepProgressLine; Write reads it to erase the progress line before each message.
bool progressKept = false;

// Distinct messages a fold counts; a run that says more different things
// than this has each further one told as it comes, so that a peer's varied
// bad replies cannot grow the memory.
constexpr std::size_t kMaxFoldedMessages = 64;

struct Folded {
  std::string text;
  // Counts only the retellings: the first telling is written at once and stays at 0, so a text
  // told once gets no count line.
  long long repeats = 0;
};

// Set by FoldRepeatedMessages and cleared by TellRepeatCounts.
bool folding = false;
std::vector<Folded> folded;

// True when text was told before in this fold (and is now counted).
bool CountedAgain(const std::string& text) {
  for (Folded& f : folded) {
    if (f.text == text) {
      ++f.repeats;
      return true;
    }
  }
  // Past the cap a new text is not stored, so it returns false and is written every time it comes.
  if (folded.size() < kMaxFoldedMessages) folded.push_back({text, 0});
  return false;
}

// 39998 as "39,998".
std::string Grouped(long long count) {
  std::string digits = std::to_string(count);
  // "39998" has 5 digits: the comma goes in at 2, giving "39,998". The next position, -1, ends the
  // loop. Fewer than 4 digits get no comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// A message of several lines on one, with korvel-ctl's prefix once.
std::string OneLine(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  constexpr char kPrefix[] = "korvel-ctl: ";
  // rfind from position 0 only matches at the start, so this is a starts-with test: a text that
  // already carries the prefix is not given a second one.
  return text.rfind(kPrefix, 0) == 0 ? text : kPrefix + text;
}

void Write(const std::string& text) {
  // Also covers Tell's empty text, which is never folded.
  if (text.empty()) return;
  if (progressKept) std::fputs(kEraseLine, stderr);
  std::fputs(text.c_str(), stderr);
}

constexpr char kOtherPort[] = "name the controller's port with --port (korvel-ctl ports lists the serial ports)";

std::string HeldWords(const std::string& path) {
  const std::string holder = PortHolder(path);
  // PortHolder found no program to name.
  if (holder.empty()) return "another program holds the port; end it, or " + std::string(kOtherPort) + ".";
  return holder + " holds the port; end it, or " + std::string(kOtherPort) + ".";
}

}  // namespace

void Tell(const std::string& text) {
  // Empty text is never stored in the fold.
  if (folding && !text.empty() && CountedAgain(text)) return;
  Write(text);
}

void TellLog(const std::string& text) { Write(text); }

void FoldRepeatedMessages() {
  folding = true;
  folded.clear();
}

void TellRepeatCounts() {
  folding = false;
  for (const Folded& f : folded) {
    if (f.repeats == 0) continue;
    // Each folded message is written once, with its repeat count.
    Write(OneLine(f.text) + " (repeated " + Grouped(f.repeats) + (f.repeats == 1 ? " time)\n" : " times)\n"));
  }
  folded.clear();
}

void KeepProgressLine(bool kept) {
  progressKept = kept;
  SetDiagnosticLineStart(kept ? kEraseLine : "");
}

std::string OpenFailureWords(const std::string& path, const PortHealth& health) {
  if (IsNetworkAddress(path)) {
    // On a network port, EBUSY while negotiating is taken as the port being in use by another
    // client, so the advice is to end that client.
    const bool held = health.failedStep == OpenStep::kNegotiating && health.failedError == EBUSY;
    return NetworkOpenFailure(health) + (held ? "; end it, or name another port with --port." : "; check the address and the server.");
  }
  switch (health.failedError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      // These three errors all mean the device path leads to no device.
      return "no such device; check that the controller's adapter is plugged in, or " + std::string(kOtherPort) + ".";
    case EBUSY:
      return HeldWords(path);
    case ENOTTY:
      return "this is no serial port; " + std::string(kOtherPort) + ".";
    default:
      // Permission advice and a failed step hold no window words.
      return OpenFailureReason(path, health);
  }
}

std::string NoReplyWords() {
  // kFirstByteTimeout in seconds; %g writes 1 second as "1" and 0.5 as "0.5".
  const auto seconds = std::chrono::duration<double>(kFirstByteTimeout).count();
  char text[256];
  std::snprintf(text, sizeof text,
                "no reply within %g s: the controller may be switched off, not on line, on another port, or set to "
                "another baud rate than 300\n",
                seconds);
  return text;
}
