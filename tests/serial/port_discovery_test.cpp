/*
 * Tests how serial ports are found and described: a walk over services takes the first one with a
 * name and prints each path it passes, listed ports are ordered by group and path, emulators are
 * found through lock-held announcement files, and each port kind gets its own text. The walk and
 * SearchPort write into the shared bsdPath buffer, which ResetSerialState clears before the
 * announcement tests. KORVEL_EMULATOR_DIR points discovery at a fresh directory for each test, and
 * only announcement files held locked by a running process count.
 */
#include <gtest/gtest.h>

#include <QSerialPortInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "emulator_announcements.h"
#include "port_discovery.h"
#include "pty_peer.h"
#include "serial_state.h"

namespace {

// Builds a service from an optional name and an optional path; nullopt stands for a service that
// reports neither.
SerialService Service(std::optional<std::string> name, std::optional<std::string> path) {
  return {std::move(name), std::move(path)};
}

// One walk case: its test name, the services in walk order, the result expected, the path left in
// the buffer and all text printed on the way.
struct Walk {
  const char* name;
  std::vector<SerialService> services;
  kern_return_t result;
  std::string path;
  std::string printed;
};

class ModemPath : public ::testing::TestWithParam<Walk> {};

TEST_P(ModemPath, FirstServiceWithANameWins) {
  const Walk& c = GetParam();
  ModemIterator iterator{c.services, 0};
  char path[kPathSize];
  // The stale text shows the walk clears the buffer first: with no service, or only a path too
  // long, the buffer ends empty.
  std::strcpy(path, "/dev/stale");
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetModemPath(iterator, path, kPathSize), c.result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  EXPECT_EQ(std::string(path), c.path);
}

// With kLongest this pins the limit: a path of 1024 characters is not stored, one of 1023 is.
const std::string kTooLong = "/dev/" + std::string(1019, 'x');  // 1024 characters
const std::string kLongest = "/dev/" + std::string(1018, 'x');  // 1023 characters

// Each visited service prints "BSD path: " and its path, or a bare newline when it has no path.
// The walk stops at the first service with a name, and a winner without a path leaves the last
// stored one. A name of 128 characters, or one that is not ASCII, does not count.
INSTANTIATE_TEST_SUITE_P(
    Services, ModemPath,
    ::testing::Values(
        Walk{"NoServiceEmptiesThePath", {}, kSearchNotFound, "", ""},
        Walk{"EarlierServicesPrintTheirPathsToo",
             {Service(std::nullopt, "/dev/a"), Service("b", "/dev/b"), Service("c", "/dev/c")},
             kSearchFound, "/dev/b", "BSD path: /dev/a\nBSD path: /dev/b\n"},
        Walk{"WinnerWithoutPathKeepsTheEarlierOne",
             {Service(std::nullopt, "/dev/a"), Service("b", std::nullopt)}, kSearchFound, "/dev/a",
             "BSD path: /dev/a\n\n"},
        Walk{"NoNamedServiceIsNotFound",
             {Service(std::nullopt, "/dev/a"), Service(std::nullopt, std::nullopt)}, kSearchNotFound, "/dev/a",
             "BSD path: /dev/a\n\n"},
        Walk{"PathThatDoesNotFitIsNotStored", {Service("x", kTooLong)}, kSearchFound, "", "\n"},
        Walk{"LongestPathThatFits", {Service("x", kLongest)}, kSearchFound, kLongest,
             "BSD path: " + kLongest + "\n"},
        Walk{"NameTooLongOrNotAsciiDoesNotCount",
             {Service(std::string(128, 'n'), "/dev/a"), Service("n\xC3\xA9", "/dev/b"), Service("c", "/dev/c")},
             kSearchFound, "/dev/c", "BSD path: /dev/a\nBSD path: /dev/b\nBSD path: /dev/c\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Within each group the order is by path as text, so ttyACM0 comes before ttyUSB1 whatever order
// they came in.
TEST(ArrangeServices, UsbAdaptersThenEmulatorsThenOtherPortsEachByPath) {
  const auto arranged = ArrangeServices({
      {PortGroup::kOther, Service("ttyS1", "/dev/ttyS1"), {}, {}, {}, {}, {}},
      {PortGroup::kEmulatedController, Service("pts/7", "/dev/pts/7"), {}, {}, {}, {}, {}},
      {PortGroup::kUsbAdapter, Service("ttyUSB1", "/dev/ttyUSB1"), {}, {}, {}, {}, {}},
      {PortGroup::kOther, Service("ttyS0", "/dev/ttyS0"), {}, {}, {}, {}, {}},
      {PortGroup::kUsbAdapter, Service("ttyACM0", "/dev/ttyACM0"), {}, {}, {}, {}, {}},
      {PortGroup::kEmulatedController, Service("pts/3", "/dev/pts/3"), {}, {}, {}, {}, {}},
  });
  std::vector<std::string> paths;
  // Every service here is built with a path, so the dereference always has a value.
  for (const auto& service : arranged) paths.push_back(*service.calloutDevice);
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB1", "/dev/pts/3", "/dev/pts/7",
                                             "/dev/ttyS0", "/dev/ttyS1"}));
}

// Announcements live in a directory of the test's own, so that emulators of
// other tests running at the same time are not found.
class Announcements : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the created directory's name.
    char pattern[] = "/tmp/korvel-announce-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // The 1 overwrites any value of this variable in the environment that runs the tests.
    setenv("KORVEL_EMULATOR_DIR", dir.c_str(), 1);
    // Clears shared serial state, such as bsdPath, that an earlier test left behind.
    ResetSerialState();
  }
  void TearDown() override {
    unsetenv("KORVEL_EMULATOR_DIR");
    // Also removes any announcement files a test left in the directory.
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

TEST_F(Announcements, SearchFindsAnAnnouncedEmulatorUntilItWithdraws) {
  // USB adapters are arranged ahead of emulators, so SearchPort would choose the adapter over the
  // emulator.
  for (const auto& port : QSerialPortInfo::availablePorts()) {
    if (port.hasVendorIdentifier()) GTEST_SKIP() << "a USB serial adapter is attached and is found first";
  }
  PtyPeer emulated;
  // An empty result means nothing was announced; otherwise it names what WithdrawEmulator takes
  // back.
  const std::string announcement = AnnounceEmulator(emulated.path());
  ASSERT_FALSE(announcement.empty());
  testing::internal::CaptureStdout();
  EXPECT_EQ(SearchPort(), kSearchFound);
  // SearchPort leaves the chosen path in the shared bsdPath buffer.
  EXPECT_EQ(std::string(bsdPath), emulated.path());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "BSD path: " + emulated.path() + "\n");

  WithdrawEmulator(announcement);
  EXPECT_TRUE(AnnouncedEmulators().empty());
}

TEST_F(Announcements, AnnouncementsOfEndedProcessesAreIgnored) {
  PtyPeer emulated;
  // Files that no running emulator holds, whatever their names say.
  std::ofstream(dir + "/999999999-0") << emulated.path() << '\n';
  std::ofstream(dir + "/not-a-pid") << emulated.path() << '\n';
  EXPECT_TRUE(AnnouncedEmulators().empty());
}

// An announcement is read as what it says of itself, whatever it holds:
// its first line must be the device path and the whole text whole lines; a
// variant or link it cannot vouch for is left out, a line of another kind
// passed over. Each file here is held locked, as a running emulator holds
// its own.
TEST_F(Announcements, AnAnnouncementsVariantAndLinkAreTakenOnlyWhenSound) {
  PtyPeer emulated;
  const std::string device = emulated.path();
  // These links sit beside the directory, not in it. One points at the emulator's device and one
  // at /dev/null, for the cases that check that a link names the announced device.
  const std::string link = dir + "-link";
  const std::string elsewhere = dir + "-elsewhere";
  ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", elsewhere.c_str()), 0);
  const struct {
    const char* name;
    std::string text;
    bool found;
    std::string variant;
    std::string link;
  } cases[] = {
      {"an older emulator's one line", device + "\n", true, "", ""},
      {"variant and link", device + "\nvariant mono\nlink " + link + "\n", true, "Mono", link},
      {"a line of a later kind", device + "\nspeed 9600\nvariant duo-wheel-shutter\n", true, "Duo wheel/shutter", ""},
      {"a word of no variant", device + "\nvariant Triad; rm -rf\n", true, "", ""},
      {"a link to another device", device + "\nlink " + elsewhere + "\n", true, "", ""},
      {"a file that is no link", device + "\nlink " + device + "\n", true, "", ""},
      {"a relative link", device + "\nlink korvel-link\n", true, "", ""},
      {"cut in the middle of a line", device + "\nvariant mo", false, "", ""},
      {"no path first", "variant mono\n" + device + "\n", false, "", ""},
      {"a second path (a user's notes)", device + "\n/home/lab/b\n", false, "", ""},
      {"an empty first line", "\n" + device + "\n", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is named after this process's pid, so it reads as the file of a running emulator;
    // every case reuses the same name.
    const std::string file = dir + "/" + std::to_string(getpid()) + "-900";
    std::ofstream(file) << c.text;
    const int held = open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // Zeroed l_start and l_len lock the whole file. The held lock is what makes the file count,
    // unlike the unlocked files of the ended-process test.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    const std::vector<EmulatorAnnouncement> found = AnnouncedEmulatorPorts();
    // Closing the descriptor drops the lock before the file goes, so each case starts with no
    // announcement.
    close(held);
    std::filesystem::remove(file);
    // Text that cannot be read as a whole announcement yields no entry at all, not an entry with
    // empty fields.
    ASSERT_EQ(found.size(), c.found ? 1u : 0u);
    if (!c.found) continue;
    EXPECT_EQ(found[0].devicePath, device);
    EXPECT_EQ(found[0].variant, c.variant);
    EXPECT_EQ(found[0].link, c.link);
  }
  std::filesystem::remove(link);
  std::filesystem::remove(elsewhere);
}

}  // namespace

// What each port is, as the window's port list and korvel-ctl's ports show
// it: a USB adapter's details are the parts the system reports.
TEST(PortKindText, NamesTheKindAndTheAdaptersReportedDetails) {
  struct Case {
    ListedPort port;
    std::string text;
  };
  // All cases share one service: only the group and the reported details shape the text.
  const SerialService any = Service("ttyUSB0", "/dev/ttyUSB0");
  const Case cases[] = {
      {{PortGroup::kUsbAdapter, any, "Acme", "USB-Serial Cable", "A1B2", "", ""},
       "USB serial adapter: Acme USB-Serial Cable, serial number A1B2"},
      {{PortGroup::kUsbAdapter, any, "", "USB-Serial Cable", "", "", ""}, "USB serial adapter: USB-Serial Cable"},
      {{PortGroup::kUsbAdapter, any, "", "", "A1B2", "", ""}, "USB serial adapter: serial number A1B2"},
      {{PortGroup::kUsbAdapter, any, "", "", "", "", ""}, "USB serial adapter"},
      {{PortGroup::kEmulatedController, any, "", "", "", "", ""}, "emulated controller"},
      {{PortGroup::kEmulatedController, any, "", "", "", "Triad", ""}, "emulated Triad controller"},
      {{PortGroup::kEmulatedController, any, "", "", "", "Mono", "/home/ana/mono"},
       "emulated Mono controller, link /home/ana/mono"},
      {{PortGroup::kOther, any, "", "", "", "", ""}, "serial port"},
  };
  // Empty details are left out along with their separators, as the adapter cases with only a
  // description or only a serial number show.
  for (const Case& c : cases) EXPECT_EQ(PortKindText(c.port), c.text);
}
