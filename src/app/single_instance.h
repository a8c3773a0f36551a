// One launcher per release folder, as the window and the headless commands
// take it: the wait of a restarted launcher, and the words for a refusal.
#pragma once
#include <string>

#include "plat/instance_lock.h"

// Takes the release folder's lock, trying again for up to `waitSeconds` (a
// launcher restarted after an update waits for the old one to close). False
// with `busy` set when another launcher still holds it.
bool takeReleaseLock(const std::string& releaseDir, double waitSeconds, plat::InstanceLock& lock, bool& busy,
                     std::string& error);

// How long a launcher restarted by an update waits for the one that started it.
constexpr double kRestartLockWaitSeconds = 30;

// "Veyra Launcher is already running." in the interface's language.
std::string alreadyRunningText(bool french);
