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

// A second window of a release folder asks the first one to come to the
// front: it leaves a knock (a file in the user folder naming the release
// folder) and waits a moment for the first window to take it. A holder that
// cannot come forward (a headless command, a launcher hidden while the game
// runs) never takes it, and the second window then says that the launcher is
// already running. A file rather than a message: it works alike on every
// system, and a window that is waiting for nothing still looks once a second.
bool knockOnFirstWindow(const std::string& userDir, const std::string& releaseDir, double waitSeconds);
// Takes a knock left for this release folder; true when there was one.
bool takeKnock(const std::string& userDir, const std::string& releaseDir);
// How long a second window waits for the first to answer its knock: more
// than the longest idle wait of the first one's frame loop.
constexpr double kKnockWaitSeconds = 3;
