/*
 * Runs one emulated controller on a pseudo-terminal. start() opens the device and a stop pipe,
 * then serve() runs on its own thread: it polls the device and the pipe, passes each byte read to
 * the controller, and the controller writes back through deliver() and waitUntil(). stop() raises
 * the pipe, joins the thread and drops the device. error_ sits under mutex_ and failed_ is atomic,
 * so other threads can read them while serving.
 */
#include "pty_server.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "emulator_announcements.h"
#include "system_error_text.h"

namespace emulator {

namespace {

// How long a byte waits for room when nobody reads the device; then it is
// dropped, as a serial line drops what its receiver does not take.
constexpr auto kStalledReaderLimit = std::chrono::seconds(1);

}  // namespace

EmulatorServer::EmulatorServer(Options options) : options_(std::move(options)), controller_(options_) {}

EmulatorServer::~EmulatorServer() { stop(); }

bool EmulatorServer::start() {
  // started_ is set before any setup step, so a second start is refused even after a failed first
  // one.
  if (started_) return refuse("the emulator was started before");
  started_ = true;
  std::string problem;
  auto pty = OpenPseudoTerminal(problem);
  if (!pty) return refuse(problem);
  if (!stop_.open(problem)) return refuse(problem);
  pty_ = std::move(*pty);
  devicePath_ = pty_.devicePath;
  // A device to be linked is announced once its link is there.
  if (options_.link.empty()) announce({});
  thread_ = std::thread(&EmulatorServer::serve, this);
  return true;
}

void EmulatorServer::announce(const std::string& link) {
  // Only the first successful announcement counts; later calls keep it.
  if (!options_.announce || !announcement_.empty()) return;
  // Port lists show the link as a path from anywhere.
  const std::string absolute = link.empty() ? link : std::filesystem::absolute(link).string();
  announcement_ = AnnounceEmulator(devicePath_, VariantWord(options_.variant), absolute, &notAnnouncedBecause_);
}

bool EmulatorServer::refuse(std::string problem) {
  std::lock_guard lock(mutex_);
  error_ = std::move(problem);
  return false;
}

void EmulatorServer::stop() {
  WithdrawEmulator(announcement_);
  announcement_.clear();
  // The raised pipe wakes serve's poll, or a wait or write in progress, so serve returns and the
  // join ends.
  if (thread_.joinable()) {
    stop_.raise();
    thread_.join();
  }
  pty_ = PseudoTerminal{};
  stop_.close();
}

bool EmulatorServer::serving() const { return thread_.joinable() && !failed_; }

std::string EmulatorServer::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

void EmulatorServer::fail(const std::string& operation) {
  std::lock_guard lock(mutex_);
  error_ = SystemErrorText(operation);
  failed_ = true;
}

void EmulatorServer::serve() {
  std::array<uint8_t, 256> chunk{};
  for (;;) {
    if (!controller_.deliverDue(*this)) return;
    // Without held bytes poll blocks until input or a stop. With held bytes it wakes by their due
    // time, so deliverDue hands them on with no new input.
    const int timeout = controller_.holding() ? PollTimeout(controller_.due()) : -1;
    std::array<pollfd, 2> fds{{{pty_.master.get(), POLLIN, 0}, {stop_.readFd(), POLLIN, 0}}};
    if (poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
      return;
    }
    // A stop is checked before the data, so it wins even when bytes are waiting.
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const ssize_t count = read(pty_.master.get(), chunk.data(), chunk.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      // End of input carries no errno, so EIO is set for the error text.
      if (count == 0) errno = EIO;
      fail("read from " + devicePath_);
      return;
    }
    // The whole chunk shares one ready time; the inbound pacer spaces its bytes one byte time
    // apart.
    const Clock::time_point ready = Clock::now();
    for (ssize_t i = 0; i < count; ++i) {
      if (!controller_.hear(chunk[static_cast<std::size_t>(i)], ready, *this)) return;
    }
  }
}

bool EmulatorServer::deliver(const std::vector<uint8_t>& bytes) {
  switch (stop_.writeWithin(pty_.master.get(), bytes, kStalledReaderLimit, ::write)) {
    case WriteOutcome::kWritten:
    // A byte dropped for a stalled reader still lets serving go on.
    case WriteOutcome::kDropped:
      return true;
    case WriteOutcome::kStopped:
      return false;
    case WriteOutcome::kFailed:
      break;
  }
  fail("write to " + devicePath_);
  return false;
}

// False when a stop was asked for (or waiting failed).
bool EmulatorServer::waitUntil(Clock::time_point deadline) {
  switch (stop_.sleepUntil(deadline)) {
    case WaitOutcome::kReached:
      return true;
    case WaitOutcome::kStopped:
      return false;
    case WaitOutcome::kFailed:
      break;
  }
  fail("poll");
  return false;
}

}  // namespace emulator
