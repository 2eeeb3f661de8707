/*
 * Forwards bytes between a pty the client opens and a controller's device on a background thread,
 * recording per direction what it heard and what it passed on. Tests add rules keyed by a command
 * byte and the ordinal of its reply; each rule prepends stray bytes, truncates the reply, or
 * pauses inside it. Rules are matched once per reply, when the first controller bytes arrive after
 * a client command. The destructor wakes the thread through a pipe, joins it, then closes every
 * descriptor.
 */
#include "pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

void Fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

// Bytes pass through unchanged however the other end set its line.
void MakeRaw(int fd, const char* what) {
  termios raw{};
  if (tcgetattr(fd, &raw) != 0) Fail(what);
  cfmakeraw(&raw);
  // With VMIN 1 and VTIME 0, a read returns as soon as one byte is there.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw) != 0) Fail(what);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Maps kToController to slot 0 and kToClient to slot 1 of heard_ and passed_.
std::size_t Index(PtyRelay::Way way) { return way == PtyRelay::Way::kToController ? 0 : 1; }

}  // namespace

PtyRelay::PtyRelay(const std::string& controllerPath) {
  try {
    clientMaster_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (clientMaster_ < 0 || grantpt(clientMaster_) != 0 || unlockpt(clientMaster_) != 0) Fail("no pty");
    char name[256];
    if (ptsname_r(clientMaster_, name, sizeof name) != 0) Fail("no pty name");
    path_ = name;
    clientSlave_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (clientSlave_ < 0) Fail("cannot open the client's pty");
    MakeRaw(clientMaster_, "setting the client's pty raw");
    controller_ = open(controllerPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (controller_ < 0) Fail("cannot open the controller's device");
    MakeRaw(controller_, "setting the controller's device raw");
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) Fail("pipe");
    stopRead_ = stop[0];
    stopWrite_ = stop[1];
  } catch (...) {
    // Closes whatever was opened before the failure; CloseIfOpen skips descriptors below zero.
    for (int* fd : {&clientMaster_, &clientSlave_, &controller_, &stopRead_, &stopWrite_}) CloseIfOpen(*fd);
    throw;
  }
  // The thread starts only after every descriptor exists, since relay() polls all three at once.
  thread_ = std::thread(&PtyRelay::relay, this);
}

PtyRelay::~PtyRelay() {
  const unsigned char wake = 1;
  // A failed write leaves the thread to end at the first failure of a side.
  if (write(stopWrite_, &wake, 1) != 1) CloseIfOpen(clientMaster_);
  if (thread_.joinable()) thread_.join();
  // Closing only after the join keeps the thread from touching a closed descriptor.
  for (int* fd : {&clientMaster_, &clientSlave_, &controller_, &stopRead_, &stopWrite_}) CloseIfOpen(*fd);
}

void PtyRelay::injectBeforeReply(ReplyOf reply, Bytes stray) {
  std::lock_guard lock(mutex_);
  // A keep of SIZE_MAX cuts nothing; the stray bytes go out ahead of the reply's first piece.
  rules_.push_back({reply, std::move(stray), SIZE_MAX});
}

void PtyRelay::cutReply(ReplyOf reply, std::size_t keep) {
  std::lock_guard lock(mutex_);
  rules_.push_back({reply, {}, keep});
}

void PtyRelay::pauseInReply(ReplyOf reply, std::size_t after, std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  rules_.push_back({reply, {}, SIZE_MAX, after, pause});
}

Bytes PtyRelay::heard(Way way) const {
  std::lock_guard lock(mutex_);
  return heard_[Index(way)];
}

Bytes PtyRelay::passed(Way way) const {
  std::lock_guard lock(mutex_);
  return passed_[Index(way)];
}

void PtyRelay::record(Bytes (&into)[2], Way way, const unsigned char* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  into[Index(way)].insert(into[Index(way)].end(), bytes, bytes + count);
}

// Ends when the relay stops or a side fails for good (the emulator ended).
void PtyRelay::relay() {
  unsigned char piece[512];
  for (;;) {
    pollfd entries[] = {{stopRead_, POLLIN, 0}, {clientMaster_, POLLIN, 0}, {controller_, POLLIN, 0}};
    if (poll(entries, 3, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event on the stop pipe, including its hang-up, ends the relay before more bytes pass.
    if (entries[0].revents != 0) return;
    for (int side = 1; side <= 2; ++side) {
      if (entries[side].revents == 0) continue;
      const ssize_t got = read(entries[side].fd, piece, sizeof piece);
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // End of file or a hard error on either side ends the relay.
      if (got <= 0) return;
      const auto count = static_cast<std::size_t>(got);
      if (!(side == 1 ? fromClient(piece, count) : fromController(piece, count))) return;
    }
  }
}

bool PtyRelay::fromClient(const unsigned char* bytes, std::size_t count) {
  record(heard_, Way::kToController, bytes, count);
  // Only the first byte after a reply has begun names the command; later pieces before the
  // controller answers belong to the same command.
  if (!commandOpen_) command_ = bytes[0];
  commandOpen_ = true;
  record(passed_, Way::kToController, bytes, count);
  return writeAll(controller_, Bytes(bytes, bytes + count));
}

bool PtyRelay::fromController(const unsigned char* bytes, std::size_t count) {
  record(heard_, Way::kToClient, bytes, count);
  Bytes out;
  if (commandOpen_) {
    commandOpen_ = false;
    // Counts replies per command byte, so the second reply to 0xCC gets nth 2.
    const int nth = ++counts_[command_];
    replyBytes_ = 0;
    replyKeep_ = SIZE_MAX;
    replyPauseAfter_ = SIZE_MAX;
    std::lock_guard lock(mutex_);
    // Every matching rule applies: strays join in rule order, the smallest keep wins, the last
    // pause rule wins.
    for (const Rule& rule : rules_) {
      if (rule.reply.command != command_ || rule.reply.nth != nth) continue;
      out.insert(out.end(), rule.stray.begin(), rule.stray.end());
      replyKeep_ = std::min(replyKeep_, rule.keep);
      if (rule.pauseAfter != SIZE_MAX) {
        replyPauseAfter_ = rule.pauseAfter;
        replyPause_ = rule.pause;
      }
    }
  }
  // replyBytes_ counts every byte heard, kept or not: with keep 3, 2 bytes so far and a 4-byte
  // piece, kept is 1 and replyBytes_ becomes 6; later pieces keep 0.
  const std::size_t kept = replyKeep_ > replyBytes_ ? std::min(count, replyKeep_ - replyBytes_) : 0;
  const std::size_t before = replyBytes_;
  replyBytes_ += count;
  // The pause applies only when its offset lies in this piece's kept bytes, e.g. after 2 with
  // before 0 and kept 5 gives head 2, the pause, then 3.
  if (replyPauseAfter_ < before || replyPauseAfter_ >= before + kept) return passOn(std::move(out), bytes, kept);
  // The pause falls in this piece: its head, the pause, its rest.
  const std::size_t head = replyPauseAfter_ - before;
  // Cleared so that the pause happens once per reply.
  replyPauseAfter_ = SIZE_MAX;
  return passOn(std::move(out), bytes, head) && wait(replyPause_) && passOn({}, bytes + head, kept - head);
}

bool PtyRelay::passOn(Bytes out, const unsigned char* bytes, std::size_t kept) {
  out.insert(out.end(), bytes, bytes + kept);
  record(passed_, Way::kToClient, out.data(), out.size());
  return writeAll(clientMaster_, out);
}

bool PtyRelay::wait(std::chrono::milliseconds pause) {
  pollfd stop{stopRead_, POLLIN, 0};
  const int ready = poll(&stop, 1, static_cast<int>(pause.count()));
  // False when the stop pipe becomes readable, so a stop interrupts the pause and ends the relay;
  // EINTR only shortens it.
  return ready == 0 || (ready < 0 && errno == EINTR);
}

bool PtyRelay::writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd entry{fd, POLLOUT, 0};
      // Waits up to a second for room; a side that stays full ends the relay.
      if (poll(&entry, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}
