// Putting a finished file under its name in the same folder, never over a
// file that is there, not even one that appeared a moment before. A hard link
// does it in one step; a folder whose filesystem makes none (vfat and exFAT
// sticks, many network shares) gets a rename that refuses to replace where
// the filesystem has one, else an exclusive create of the name and a copy.
#pragma once

#include <string>

enum class Placed { kNot, kLinked, kRenamed, kCopied };

struct Placing {
  Placed how = Placed::kNot;
  int error = 0;  // why not, when not
};

// Puts temporary (holding content, this process's own file) under path.
// Linked or copied: temporary is still there. Renamed: temporary is gone.
// Not: temporary is as it was, and path as it was (EEXIST: a file is there).
Placing PutUnderName(const std::string& temporary, const std::string& path, const std::string& content);
