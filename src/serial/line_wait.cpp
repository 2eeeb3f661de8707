#include "line_wait.h"

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>

#include "serial_state.h"

namespace {

std::function<void()> waitHook;
LineClock::duration waitHookInterval{};
LineClock::time_point hookRanAt{};

std::function<bool()> stopCheck;
sigset_t stopSignals;
bool stopSignalsSet = false;
int stoppableDepth = 0;

void RunHook() {
  hookRanAt = LineClock::now();
  waitHook();
}

// A stop is looked for at least this often during a wait an open makes,
// also when its signal went to another thread than the waiting one.
constexpr LineClock::duration kStopLookInterval = std::chrono::milliseconds(50);

bool Stoppable() { return stoppableDepth > 0 && stopCheck; }

// Holds the stop signals back for the time of one wait but while ppoll
// waits, so that a stop asked for between the check and the wait ends it.
class HeldStopSignals {
 public:
  HeldStopSignals() { held_ = Stoppable() && stopSignalsSet && pthread_sigmask(SIG_BLOCK, &stopSignals, &before_) == 0; }
  ~HeldStopSignals() {
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;

  // The mask while ppoll waits; nullptr: the one in force.
  const sigset_t* duringWait() const { return held_ ? &before_ : nullptr; }

 private:
  bool held_ = false;
  sigset_t before_{};
};

// One ppoll until wake at the latest.
int PollOnce(pollfd& entry, LineClock::time_point wake, const sigset_t* mask) {
  const auto left = std::max(wake - LineClock::now(), LineClock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  const timespec timeout{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
  return ppoll(&entry, 1, &timeout, mask);
}

bool HookDue() { return waitHook && LineClock::now() - hookRanAt >= waitHookInterval; }

}  // namespace

short PollLine(int fd, short events, LineClock::time_point deadline) {
  const HeldStopSignals held;
  for (;;) {
    if (WaitsStopped()) return 0;
    const auto now = LineClock::now();
    auto wake = deadline;
    if (waitHook) wake = std::min(wake, now + waitHookInterval);
    if (Stoppable()) wake = std::min(wake, now + kStopLookInterval);
    pollfd entry{fd, events, 0};
    const int ready = PollOnce(entry, wake, held.duringWait());
    if (ready > 0) {
      // A line that is always readable still lets the window repaint.
      if (HookDue()) RunHook();
      return entry.revents;
    }
    if (ready < 0 && errno != EINTR) return POLLNVAL;
    if (LineClock::now() >= deadline) return 0;
    if (HookDue()) RunHook();
  }
}

// A hang-up or error on the line means the device went away (an adapter
// unplugged, an emulator ended, a server's connection closed); the window
// says so until the next open.
short NoteHangUp(short revents) {
  if (revents & (POLLHUP | POLLERR)) portHealth.hungUp = true;
  return revents;
}

void SetLineWaitHook(std::function<void()> hook, std::chrono::milliseconds interval) {
  waitHook = std::move(hook);
  waitHookInterval = std::max(std::chrono::duration_cast<LineClock::duration>(interval),
                              LineClock::duration(std::chrono::milliseconds(1)));
}

void SetStopCheck(std::function<bool()> requested, std::span<const int> askingSignals) {
  stopCheck = std::move(requested);
  sigemptyset(&stopSignals);
  for (const int signal : askingSignals) sigaddset(&stopSignals, signal);
  stopSignalsSet = !askingSignals.empty();
}

StoppableWaits::StoppableWaits() { ++stoppableDepth; }

StoppableWaits::~StoppableWaits() { --stoppableDepth; }

bool WaitsStopped() { return stoppableDepth > 0 && stopCheck && stopCheck(); }

bool WaitOver(LineClock::time_point deadline) { return LineClock::now() >= deadline || WaitsStopped(); }

LineEvent WaitForBytes(int fd, LineClock::time_point deadline) { return StreamOf(fd).waitForBytes(deadline); }

bool WaitWritable(int fd, LineClock::time_point deadline) { return StreamOf(fd).waitWritable(deadline); }

int ReadWaiting(int fd, unsigned char* destination, int room) { return StreamOf(fd).readWaiting(destination, room); }

bool LineGoneNow(int fd) { return StreamOf(fd).goneNow(); }

void DiscardStaleInput(int fd) { StreamOf(fd).discardStaleInput(); }

ssize_t WriteLine(int fd, const unsigned char* bytes, std::size_t count) {
  return StreamOf(fd).writeSome(bytes, count);
}
