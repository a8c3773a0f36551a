// One launcher per release folder. Two at once would run two build scripts
// into one build folder, or let an update replace source/ and kit/ under a
// preparation that the other one started.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// A held lock; `handle` is the descriptor (POSIX) or mutex handle (Windows).
struct InstanceLock {
  intptr_t handle = -1;
};

// Takes the lock of `releaseDir` without waiting. POSIX: flock on the folder
// itself (no file is written, so a read-only release folder works too).
// Windows: a named mutex whose name comes from the folder's full path, case
// folded. The system drops the lock when the process ends, however it ends,
// so a crash leaves nothing stale; child processes never inherit it. False
// with `busy` set when another process holds it; false with `busy` clear and
// `error` naming the OS's reason when it cannot be taken at all.
bool tryInstanceLock(const std::string& releaseDir, InstanceLock& lock, bool& busy, std::string& error);

// Gives the lock back; nothing when it is not held.
void releaseInstanceLock(InstanceLock& lock);

// Lets the launcher holding the lock take the foreground from this one, as a
// second window asks it to come forward. Windows gives the foreground only to
// a process the foreground one allows; elsewhere nothing is needed.
void allowForegroundHandOver();

}  // namespace plat
