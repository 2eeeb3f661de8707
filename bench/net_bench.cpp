// A controller behind ser2net on loopback, at 300 baud: the open of an
// rfc2217:// address (connection, negotiation, line settings and the on-line
// byte), status queries through it against the line time of their bytes,
// and a korvel-ctl burn-in through it against the line's maximum query rate.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ctl_process.h"
#include "device_server.h"
#include "line_timing.h"
#include "port_setup.h"
#include "pty_server.h"
#include "serial_state.h"
#include "status_length.h"
#include "transaction.h"

namespace {

using Seconds = std::chrono::duration<double>;
// Each measurement is repeated this many times.
constexpr int kRuns = 5;

bool OpenTimes(const std::string& address) {
  Seconds longest{};
  for (int run = 0; run < kRuns; ++run) {
    // OpenPort takes no argument; the address is copied into bsdPath before each open.
    std::strcpy(bsdPath, address.c_str());
    const auto start = std::chrono::steady_clock::now();
    // The timed span covers both the open and InitializeModem, and InitializeModem must return 1
    // for the port to count as on line.
    const bool onLine = OpenPort() >= 0 && InitializeModem(fileDescriptor) == 1;
    longest = std::max<Seconds>(longest, std::chrono::steady_clock::now() - start);
    // Closed before the result is checked, so a failed run does not leave the port open.
    ClosePort();
    if (!onLine) return false;
  }
  std::printf("%-34s %.3f s, longest of %d  (target <= 0.5 s)\n", "open of rfc2217:// with on-line byte",
              longest.count(), kRuns);
  // Only the slowest of the runs has to meet the 0.5 s target.
  return longest <= Seconds(0.5);
}

bool StatusCycles(const std::string& address) {
  // Tells the exchange where a status reply ends, with the variant left as kUnknown.
  SetStatusReplyLengthHook([](std::span<const unsigned char> received) { return StatusReplyEnd(kUnknown, received); });
  std::strcpy(bsdPath, address.c_str());
  // A single open is used for every query, so opening time is not counted.
  if (OpenPort() < 0 || InitializeModem(fileDescriptor) != 1) return false;
  Seconds wall{};
  Seconds line{};
  for (int run = 0; run < kRuns; ++run) {
    mycomm[0] = 0xCC;
    mycomm[1] = 0x0A;
    const auto start = std::chrono::steady_clock::now();
    const int32_t count = Communicate(1, 3);
    wall += std::chrono::steady_clock::now() - start;
    // A run that returns no bytes or is cut short ends the measurement with a failure.
    if (count <= 0 || lineExchange.cutShort) return false;
    // Line time is (1 + count) character times: a 20-byte count adds 21 character times.
    line += (1 + count) * Seconds(kCharacterTime);
  }
  ClosePort();
  // Wall time divided by line time; 1.0 would mean the queries took no longer than their bytes on
  // the line.
  const double ratio = wall / line;
  std::printf("%-34s wall/line = %.3f  (target <= 1.20)\n", "status query through ser2net", ratio);
  return ratio <= 1.20;
}


bool BurnIn(const std::string& address, int statusReplyBytes) {
  constexpr int kQueries = 100;
  const CtlProcess run = RunKorvelCtl({"--port", address, "--repeat", std::to_string(kQueries), "status"});
  const Seconds wall = run.wall;
  const int status = run.status;
  // Converts the run's wall time into queries per minute: 100 queries in 60 s gives 100 per
  // minute.
  const double perMinute = kQueries / (wall.count() / 60.0);
  // The highest rate the line allows, when each query takes 1 + statusReplyBytes character times;
  // with 19 reply bytes, that is 60 s divided by 20 character times.
  const double lineMaximum = 60.0 / ((1 + statusReplyBytes) * Seconds(kCharacterTime).count());
  const double share = perMinute / lineMaximum;
  std::printf("%-34s %.1f queries/min of %.1f: %.3f  (target >= 0.9)\n", "korvel-ctl burn-in through ser2net",
              perMinute, lineMaximum, share);
  // Passes only when korvel-ctl exited with status 0 and reached at least 90% of the line's
  // maximum rate.
  return status == 0 && share >= 0.9;
}

}  // namespace

int main() {
  emulator::EmulatorServer::Options options;
  options.variant = emulator::Variant::kTriad;
  options.announce = false;
  emulator::EmulatorServer controller(options);
  if (!controller.start()) {
    std::printf("cannot start the emulator: %s\n", controller.error().c_str());
    return 1;
  }
  DeviceServer server(DeviceServer::Kind::kSer2net, controller.devicePath());
  if (!server.ready()) {
    std::printf("ser2net did not start\n");
    return 1;
  }
  // Puts the serial state back to its starting point before the first open.
  ResetSerialState();
  bool met = OpenTimes(server.rfc2217());
  // Writing the call first means it runs even when an earlier check has already failed; "met &&
  // StatusCycles(...)" would skip it.
  met = StatusCycles(server.rfc2217()) && met;
  // Uses the reply length from the last exchange in StatusCycles, so BurnIn has to run after it.
  const int replyBytes = lineExchange.replyLength - 1;
  met = BurnIn(server.rfc2217(), replyBytes) && met;
  return met ? 0 : 1;
}
