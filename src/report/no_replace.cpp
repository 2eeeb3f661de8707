#include "no_replace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "write_all.h"

namespace {

// The errors of a filesystem (or a kernel) that has no such call, as opposed
// to one that refused this file: the next way is tried after them.
// vfat says EPERM to a hard link; a rename flag it does not know is EINVAL.
bool NotMadeHere(int error) {
  switch (error) {
    case EPERM:
    case EOPNOTSUPP:
    case ENOSYS:
    case EXDEV:
    case EMLINK:
    case EINVAL:
      return true;
    default:
      return false;
  }
}

int ErrorOf(int result) { return result == 0 ? 0 : errno; }

// A copy that could not be written whole is removed again: the name is
// taken only by a whole report. It is removed only while it is still the
// file made here, should another have taken its name meanwhile.
void RemoveCopy(const struct stat& made, const std::string& path) {
  struct stat there {};
  if (lstat(path.c_str(), &there) == 0 && made.st_dev == there.st_dev && made.st_ino == there.st_ino) {
    static_cast<void>(unlink(path.c_str()));
  }
}

int Copy(const std::string& path, const std::string& content) {
  // 0666: the umask takes away what the user wants kept from others, as for the temporary file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat made {};
  const bool known = fstat(fd, &made) == 0;
  int error = WriteAll(fd, content);
  // A network share may tell a failed write only at the close.
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0 && known) RemoveCopy(made, path);
  return error;
}

}  // namespace

Placing PutUnderName(const std::string& temporary, const std::string& path, const std::string& content) {
  int error = ErrorOf(link(temporary.c_str(), path.c_str()));
  if (error == 0) return {Placed::kLinked, 0};
  if (!NotMadeHere(error)) return {Placed::kNot, error};
  error = ErrorOf(renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE));
  if (error == 0) return {Placed::kRenamed, 0};
  if (!NotMadeHere(error)) return {Placed::kNot, error};
  error = Copy(path, content);
  return {error == 0 ? Placed::kCopied : Placed::kNot, error};
}
