/*
 * Runs a loopback TCP server on its own thread that serves one client at a time, answers RFC 2217
 * option negotiation and COM-PORT settings, and plays the controller by asking the Replies
 * callback what to send for each data byte. The constructor binds, listens and starts serve(),
 * which accepts clients and hands each to serveClient(). serveClient() parses the telnet stream
 * byte by byte with a small state machine, records the data bytes under the mutex, and calls
 * sendReply() to shape each reply as Behaviour says. A pipe written by the destructor wakes every
 * poll, so the thread ends and can be joined.
 */
#include "telnet_peer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr unsigned char kIac = 0xFF, kDont = 0xFE, kDo = 0xFD, kWont = 0xFC, kWill = 0xFB, kSb = 0xFA, kSe = 0xF0;
constexpr unsigned char kBinary = 0, kComPort = 44;
// One byte's time on the line at 300 baud; sendReply divides a batch's length by it to find how
// many bytes each batch holds.
constexpr std::chrono::microseconds kByteAt300{33334};
// A client that says nothing for this long is done with.
constexpr int kIdleMilliseconds = 20000;

void SendAll(int fd, const PeerBytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    // A failed or zero send ends the loop silently, leaving the rest unsent; callers learn of a
    // gone client only through their next recv or poll.
    if (sent <= 0) return;
    done += static_cast<std::size_t>(sent);
  }
}

// Doubles each 0xFF so a data byte cannot be read as the start of a telnet command; for example
// {0x41, 0xFF} goes out as {0x41, 0xFF, 0xFF}.
PeerBytes Escaped(const PeerBytes& data) {
  PeerBytes wire;
  for (const unsigned char byte : data) {
    wire.push_back(byte);
    if (byte == kIac) wire.push_back(kIac);
  }
  return wire;
}

}  // namespace

TelnetPeer::TelnetPeer(Behaviour behaviour, Replies replies) : behaviour_(behaviour), replies_(std::move(replies)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The zeroed address leaves sin_port at 0, so bind takes a free port from the kernel, and
  // getsockname reads back which one.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int fds[2];
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  stopRead_ = fds[0];
  stopWrite_ = fds[1];
  thread_ = std::thread([this] { serve(); });
}

TelnetPeer::~TelnetPeer() {
  const char stop = 1;
  if (write(stopWrite_, &stop, 1) < 0) {
    // The thread then ends at its next idle bound.
  }
  thread_.join();
  close(listener_);
  close(stopRead_);
  close(stopWrite_);
}

std::string TelnetPeer::address() const {
  return std::string(behaviour_.telnet ? "rfc2217" : "tcp") + "://127.0.0.1:" + std::to_string(port_);
}

PeerBytes TelnetPeer::received() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

void TelnetPeer::serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    // A poll timeout (no client for kIdleMilliseconds) or a stop byte ends the thread. Clients are
    // served one after another, because serveClient blocks this loop until its client goes.
    if (poll(fds, 2, kIdleMilliseconds) <= 0 || (fds[1].revents & POLLIN)) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    serveClient(client);
  }
}

bool TelnetPeer::waitForClient(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // hadClient_ is never reset, so once any client has connected, every later call returns true at
  // once.
  return connected_.wait_for(lock, timeout, [this] { return hadClient_; });
}

// Sends the flood until the client drops the connection or the peer ends;
// nothing the client sends is read meanwhile.
void TelnetPeer::floodUntilGone(int client) {
  // Repeats the flood pattern to at least 4096 bytes so each send hands over a large block. Both
  // callers check that flood is not empty first, so this loop ends.
  PeerBytes many;
  while (many.size() < 4096) many.insert(many.end(), behaviour_.flood.begin(), behaviour_.flood.end());
  for (;;) {
    pollfd fds[2] = {{client, POLLOUT, 0}, {stopRead_, POLLIN, 0}};
    if (poll(fds, 2, kIdleMilliseconds) <= 0 || (fds[1].revents & POLLIN)) return;
    if (fds[0].revents & (POLLERR | POLLHUP)) return;
    // EAGAIN means the client's buffers are full because it is not reading; the loop then waits
    // for POLLOUT again instead of giving up.
    if (send(client, many.data(), many.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno != EAGAIN) return;
  }
}

// Takes what the client sends and answers nothing, until it goes.
void TelnetPeer::stayQuiet(int client) {
  for (;;) {
    pollfd fds[2] = {{client, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (poll(fds, 2, kIdleMilliseconds) <= 0 || (fds[1].revents & POLLIN)) return;
    unsigned char wire[512];
    if (recv(client, wire, sizeof wire, 0) <= 0) return;
  }
}

void TelnetPeer::serveClient(int client) {
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    hadClient_ = true;
  }
  connected_.notify_all();
  // A negative floodOn floods from the moment of connection; otherwise the flood replaces the
  // reply to one command, in sendReply.
  const bool floodNow = !behaviour_.flood.empty() && behaviour_.floodOn < 0;
  if (behaviour_.silent || floodNow) {
    if (floodNow) floodUntilGone(client);
    if (behaviour_.silent) stayQuiet(client);
    close(client);
    return;
  }
  enum class State { kData, kIac, kVerb, kSub, kSubIac } state = State::kData;
  unsigned char verb = 0;
  PeerBytes sub;
  for (;;) {
    // The listener is watched as well, so a second client is accepted and turned away while the
    // first is still being served.
    pollfd fds[3] = {{client, POLLIN, 0}, {listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (poll(fds, 3, kIdleMilliseconds) <= 0 || (fds[2].revents & POLLIN)) break;
    if (fds[1].revents & POLLIN) {
      // One client a port, as ser2net allows.
      const int second = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (second >= 0 && behaviour_.turnAwaySecond) SendAll(second, {'P', 'o', 'r', 't', ' ', 'a', 'l', 'r', 'e', 'a', 'd', 'y', ' ', 'i', 'n', ' ', 'u', 's', 'e', '\r', '\n'});
      if (second >= 0) close(second);
    }
    // POLLHUP and POLLERR fall through to recv, which then returns 0 or fails and ends the
    // session.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    unsigned char wire[512];
    const ssize_t got = recv(client, wire, sizeof wire, 0);
    if (got <= 0) break;
    PeerBytes answers;
    for (ssize_t i = 0; i < got; ++i) {
      const unsigned char byte = wire[i];
      // In plain TCP mode the state is forced back to data for every byte, so 0xFF is recorded and
      // answered like any other byte.
      if (!behaviour_.telnet) state = State::kData;
      switch (state) {
        case State::kData:
          if (byte == kIac && behaviour_.telnet) {
            state = State::kIac;
            break;
          }
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(byte);
          }
          // Negotiation answers gathered earlier in this chunk go out before the reply to this
          // data byte, keeping the order the client saw its requests in.
          if (!answers.empty()) {
            SendAll(client, answers);
            answers.clear();
          }
          // sendReply returns false after it has closed the client itself, so this returns at once
          // instead of reaching the close below.
          if (const PeerBytes reply = replies_(byte); !reply.empty() && !sendReply(client, byte, reply)) return;
          break;
        case State::kIac:
          if (byte == kIac) {
            // The doubled 0xFF is one data byte.
            state = State::kData;
            {
              const std::lock_guard<std::mutex> lock(mutex_);
              received_.push_back(byte);
            }
            if (const PeerBytes reply = replies_(byte); !reply.empty() && !sendReply(client, byte, reply)) return;
          } else if (byte >= kWill) {
            verb = byte;
            state = State::kVerb;
          } else if (byte == kSb) {
            sub.clear();
            state = State::kSub;
          } else {
            // Any other command byte, such as NOP, is dropped.
            state = State::kData;
          }
          break;
        case State::kVerb: {
          const bool refused = (byte == kBinary && behaviour_.refuseBinary) || (byte == kComPort && behaviour_.refuseComPort);
          // WILL is answered with DO, or DONT for a refused option; WONT and DONT get no answer.
          if (verb == kWill) answers.insert(answers.end(), {kIac, refused ? kDont : kDo, byte});
          // The server never agrees to act as the COM-PORT client, so a DO for that option is
          // always answered WONT.
          if (verb == kDo) answers.insert(answers.end(), {kIac, refused || byte == kComPort ? kWont : kWill, byte});
          state = State::kData;
          break;
        }
        case State::kSub:
          if (byte == kIac) {
            state = State::kSubIac;
          } else {
            sub.push_back(byte);
          }
          break;
        case State::kSubIac:
          // Any byte but a second IAC ends the subnegotiation and is taken as SE without being
          // checked.
          if (byte == kIac) {
            sub.push_back(byte);
            state = State::kSub;
            break;
          }
          state = State::kData;
          // The subnegotiation must hold the option, a code and at least one value byte; anything
          // shorter is ignored.
          if (sub.size() >= 3 && sub[0] == kComPort) {
            // Following RFC 2217, the server answers a client's code with that code plus 100; for
            // example, code 1 (set baud) is answered as 101.
            PeerBytes answer = {kIac, kSb, kComPort, static_cast<unsigned char>(sub[1] + 100)};
            // For every code but 1, the value is echoed, so the setting is reported as set exactly
            // as asked.
            PeerBytes value(sub.begin() + 2, sub.end());
            if (sub[1] == 1) {
              const uint32_t baud = behaviour_.answeredBaud;
              // The baud rate goes out big-endian; 300 becomes 00 00 01 2C.
              value = {static_cast<unsigned char>(baud >> 24), static_cast<unsigned char>(baud >> 16),
                       static_cast<unsigned char>(baud >> 8), static_cast<unsigned char>(baud)};
            }
            const PeerBytes escaped = Escaped(value);
            answer.insert(answer.end(), escaped.begin(), escaped.end());
            answer.insert(answer.end(), {kIac, kSe});
            // The delay sleeps on the serving thread, so nothing is read or answered until it has
            // passed.
            if (behaviour_.settingsDelay.count() > 0) std::this_thread::sleep_for(behaviour_.settingsDelay);
            answers.insert(answers.end(), answer.begin(), answer.end());
          }
          break;
      }
    }
    if (!answers.empty()) SendAll(client, answers);
  }
  close(client);
}

// The reply as the controller sends it at 300 baud, handed on in segments as
// the behaviour says; false when the connection was dropped on purpose.
bool TelnetPeer::sendReply(int client, unsigned char command, const PeerBytes& reply) {
  // floodOn is an int, so its -1 default never equals an unsigned char command.
  if (!behaviour_.flood.empty() && command == behaviour_.floodOn) {
    floodUntilGone(client);
    close(client);
    return false;
  }
  // beforeReply goes out unescaped, in telnet and in plain TCP mode alike.
  SendAll(client, behaviour_.beforeReply);
  const bool drop = command == behaviour_.dropOn && behaviour_.dropAfter >= 0;
  // For example, with a 5-byte reply and dropAfter 2, only the first 2 bytes go out before the
  // connection is closed.
  const std::size_t kept = drop ? std::min<std::size_t>(reply.size(), static_cast<std::size_t>(behaviour_.dropAfter)) : reply.size();
  const PeerBytes data(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(kept));
  // Escaping comes before segmenting, so in per-byte mode each half of a doubled 0xFF goes out in
  // its own segment.
  const PeerBytes wire = behaviour_.telnet ? Escaped(data) : data;
  if (behaviour_.segmentPerByte) {
    for (const unsigned char byte : wire) {
      SendAll(client, {byte});
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else if (behaviour_.batch.count() > 0) {
    // What crossed the line during each batch's time goes out at its end.
    const auto perBatch = static_cast<std::size_t>(std::max<long>(1, behaviour_.batch / kByteAt300));
    for (std::size_t at = 0; at < wire.size(); at += perBatch) {
      std::this_thread::sleep_for(behaviour_.batch);
      SendAll(client, PeerBytes(wire.begin() + static_cast<std::ptrdiff_t>(at),
                                wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), at + perBatch))));
    }
  } else {
    SendAll(client, wire);
  }
  if (!drop) return true;
  shutdown(client, SHUT_RDWR);
  close(client);
  return false;
}
