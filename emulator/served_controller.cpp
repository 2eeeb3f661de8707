#include "served_controller.h"

#include "protocol_codes.h"

namespace emulator {

namespace {

ControllerSetup SetupOf(const EmulatorOptions& options) {
  ControllerSetup setup{options.variant, options.notConnected};
  setup.stuck = options.stuck;
  setup.ignoredMode = options.ignoredMode;
  setup.skippedByte = options.skippedByte;
  return setup;
}

MoveTimes MoveTimesOf(const EmulatorOptions& options) {
  return {options.moveTime, options.positionTime, options.wear};
}

}  // namespace

ServedController::ServedController(const EmulatorOptions& options)
    : options_(options),
      pacer_(options_.baud),
      inbound_(options_.baud),
      adapter_(options_.latencyTimer, Clock::now()),
      moveClock_(MoveTimesOf(options_)),
      model_(SetupOf(options_)) {}

std::vector<uint8_t> ServedController::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void ServedController::clearReceived() {
  std::lock_guard lock(mutex_);
  received_.clear();
}

ControllerState ServedController::state() const {
  std::lock_guard lock(mutex_);
  return model_.state();
}

bool ServedController::hear(uint8_t byte, Clock::time_point ready, LineEnd& line) {
  // The console's port hands on a command's bytes at once, but the line
  // carries them a character apart: the controller has a command of two
  // bytes whole a character after its first.
  const Clock::time_point heard = inbound_.received(ready);
  Reply reply;
  ControllerState before;
  ControllerState after;
  {
    std::lock_guard lock(mutex_);
    if (received_.size() >= kReceivedLogLimit) {
      received_.erase(received_.begin(), received_.begin() + kReceivedLogLimit / 2);
    }
    received_.push_back(byte);
    // A controller gone silent hears nothing more and says nothing.
    if (options_.silentAfter > 0 && answered_ >= options_.silentAfter) return true;
    before = model_.state();
    reply = model_.feed(byte);
    after = model_.state();
    if (reply.complete) ++answered_;
  }
  const bool served = answer(reply, before, after, heard, line);
  if (reply.complete) replyBytes_ = 0;
  return served;
}

bool ServedController::answer(const Reply& reply, const ControllerState& before, const ControllerState& after,
                              Clock::time_point heard, LineEnd& line) {
  const bool answerFollows = !reply.answer.empty() || reply.closes;
  if (!sendInReply(reply.echo, !reply.complete || answerFollows, heard, line)) return false;
  if (!reply.complete || !answerFollows) return true;
  pacer_.delay(heard, options_.latency);
  for (std::size_t i = 0; i < reply.answer.size(); ++i) {
    if (!sendInReply(reply.answer[i], i + 1 < reply.answer.size() || reply.closes, heard, line)) return false;
  }
  if (!reply.closes) return true;
  // The wheels start once the command is whole and the controller's latency
  // has passed, while its last echo may still cross the line; the closing
  // byte follows the slowest one's end.
  if (reply.wheelMoved) pacer_.holdUntil(heard + options_.latency + moveClock_.pauseFor(before, after));
  return sendInReply(code::kClosing, false, heard, line);
}

bool ServedController::sendInReply(uint8_t byte, bool moreFollows, Clock::time_point ready, LineEnd& line) {
  if (replyBytes_ == 0) replyCommand_ = byte;  // the echo of the command's first byte
  if (!send(byte, ready, line)) return false;
  ++replyBytes_;
  const ReplyPause& pause = options_.pauseInReply;
  if (moreFollows && replyBytes_ == pause.after && (!pause.command || *pause.command == replyCommand_)) {
    pacer_.delay(ready, pause.pause);
  }
  return true;
}

bool ServedController::deliverDue(LineEnd& line) {
  return !adapter_.holding() || Clock::now() < adapter_.due() || deliverHeld(line);
}

// A byte goes on at once when it has crossed the line, unless an adapter
// holds it for its next tick; what the adapter held before goes first.
bool ServedController::send(uint8_t byte, Clock::time_point ready, LineEnd& line) {
  const Clock::time_point arrived = pacer_.nextByte(ready);
  if (adapter_.holding() && adapter_.due() < arrived && !deliverHeld(line)) return false;
  adapter_.hold(byte, arrived);
  return adapter_.due() > arrived || deliverHeld(line);
}

bool ServedController::deliverHeld(LineEnd& line) {
  return line.waitUntil(adapter_.due()) && line.deliver(adapter_.take());
}

}  // namespace emulator
