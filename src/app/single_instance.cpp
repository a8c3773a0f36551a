// Taking the release folder's lock, with the restart's wait.
#include "app/single_instance.h"

#include <chrono>
#include <thread>

#include "plat/text.h"

bool takeReleaseLock(const std::string& releaseDir, double waitSeconds, plat::InstanceLock& lock, bool& busy,
                     std::string& error) {
  const double until = plat::nowSeconds() + waitSeconds;
  for (;;) {
    if (plat::tryInstanceLock(releaseDir, lock, busy, error)) return true;
    if (!busy || plat::nowSeconds() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string alreadyRunningText(bool french) {
  return french ? "Veyra Launcher est déjà ouvert." : "Veyra Launcher is already running.";
}
