// korvel-ctl's lines on standard error. A burn-in keeps a progress line
// there on a terminal (no line end, redrawn in place); while it does, every
// message and every diagnostic of the serial link first erases it, so that
// none runs into it.
#pragma once

#include <string>

// text: whole lines, each ending with a line end. While repeats are folded,
// a text told before is counted instead of told again.
void Tell(const std::string& text);

// A cycle's log (--verbose), told whole however often it repeats.
void TellLog(const std::string& text);

// A burn-in folds repeated messages: 40,000 refusals of one setting are one
// message and its count, not 40,000 lines. Ending the fold tells, for each
// message that came again, its text on one line and the count ("korvel-ctl:
// no reply within 1 s: … (repeated 39,998 times)").
void FoldRepeatedMessages();
void TellRepeatCounts();

void KeepProgressLine(bool kept);

struct PortHealth;

// Why path did not open, in a shell user's words: the device, and what to do
// with korvel-ctl's options. The window's status line has its own words.
std::string OpenFailureWords(const std::string& path, const PortHealth& health);

// What a cycle without a reply tells: how long korvel-ctl waited and why a
// controller stays silent.
std::string NoReplyWords();
