// Running controller emulators announce their device paths in a directory, so
// that a port search finds them next to the system's serial ports. The
// directory is $KORVEL_EMULATOR_DIR, else $XDG_RUNTIME_DIR/korvel-emulators,
// else /tmp/korvel-emulators-<uid>.
//
// Any local user could have made that directory or a file in it first, so
// both sides trust it only as a real directory of the user's own that nobody
// else may write to; an announcement counts only while the process that made
// it holds a lock on it, which no other user's process can take or fake.
#pragma once

#include <string>
#include <vector>

std::string EmulatorAnnouncementDir();

// The controller variants an announcement may name: the word it holds and
// the name a port list shows.
struct AnnouncedVariant {
  const char* word;
  const char* shown;
};
inline constexpr AnnouncedVariant kAnnouncedVariants[] = {
    {"triad", "Triad"},
    {"duo-wheel-shutter", "Duo wheel/shutter"},
    {"duo-shutter-shutter", "Duo shutter/shutter"},
    {"mono", "Mono"},
};

// What an announcement says: the device path, on its first line as ever;
// then, where known, "variant <word>" and "link <path>", a line each.
struct EmulatorAnnouncement {
  std::string devicePath;
  std::string variant;  // the shown name of a kAnnouncedVariants entry; empty: not said
  std::string link;     // a symbolic link to the device; empty: none
};

// Announces a device path (with its variant's word and its link, where
// given) for this process and holds the announcement's lock until
// WithdrawEmulator or the end of the process. Returns the announcement's
// file; empty, with the reason in *whyNot when given, when it was not made.
std::string AnnounceEmulator(const std::string& devicePath, std::string* whyNot = nullptr);
std::string AnnounceEmulator(const std::string& devicePath, const std::string& variantWord, const std::string& link,
                             std::string* whyNot = nullptr);

// Removes an announcement made by AnnounceEmulator and lets its lock go.
void WithdrawEmulator(const std::string& announcement);

// The emulators that are still running, sorted by device path. A directory
// that cannot be trusted is ignored, with one diagnostic line the first time
// it is found so (again after it was trusted or missing). An announcement of
// one line (an older emulator's) names no variant and no link; a variant
// word that is none of kAnnouncedVariants, and a link that is not a symbolic
// link to the device, are left out; a line "<key> <value>" of another key is
// passed over, and a file with a line of any other form is no announcement.
std::vector<EmulatorAnnouncement> AnnouncedEmulatorPorts();
// Their device paths alone.
std::vector<std::string> AnnouncedEmulators();

// Removes the announcements of emulators that have ended (nothing holds their
// lock) from a trusted directory; nothing elsewhere. Only a file that is an
// announcement in every way is removed: its name "<pid>-<number>", an
// absolute path on its first line, a regular file of the user's own; whatever else
// the user keeps in that folder stays, unopened where its name already tells.
void RemoveEndedAnnouncements();
