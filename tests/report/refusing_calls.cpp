// Loaded with LD_PRELOAD: the C library's calls named in the environment
// variable KORVEL_TEST_REFUSE (words, e.g. "link renameat2") fail as on a
// filesystem that does not make them: link and linkat with EPERM, as vfat
// says to a hard link; renameat2 with EINVAL, as where RENAME_NOREPLACE is
// unknown. Every other call, and these when not named, go to the kernel.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool Refused(const char* call) {
  const char* words = std::getenv("KORVEL_TEST_REFUSE");
  if (words == nullptr) return false;
  const std::size_t length = std::strlen(call);
  for (const char* at = std::strstr(words, call); at != nullptr; at = std::strstr(at + 1, call)) {
    const bool starts = at == words || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

int Fail(int error) {
  errno = error;
  return -1;
}

}  // namespace

extern "C" {

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  if (Refused("link")) return Fail(EPERM);
  return static_cast<int>(syscall(SYS_linkat, fromDir, from, toDir, to, flags));
}

int link(const char* from, const char* to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
  if (Refused("renameat2")) return Fail(EINVAL);
  return static_cast<int>(syscall(SYS_renameat2, fromDir, from, toDir, to, flags));
}

}  // extern "C"
