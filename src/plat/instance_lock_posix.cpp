// The release folder's lock through flock on the folder itself.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "plat/instance_lock.h"
#include "plat/text.h"

namespace plat {

bool tryInstanceLock(const std::string& releaseDir, InstanceLock& lock, bool& busy, std::string& error) {
  busy = false;
  // Close-on-exec: a build or game started later must not keep the lock
  // after the launcher is gone.
  const int fd = ::open(releaseDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + releaseDir + ": " + errorTextFor(unsigned(errno));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    ::close(fd);
    busy = code == EWOULDBLOCK;
    error = "cannot lock " + releaseDir + ": " + errorTextFor(unsigned(code));
    return false;
  }
  lock.handle = fd;
  return true;
}

void allowForegroundHandOver() {}

void releaseInstanceLock(InstanceLock& lock) {
  if (lock.handle < 0) return;
  ::close(int(lock.handle));  // drops the flock with the last descriptor
  lock.handle = -1;
}

}  // namespace plat
