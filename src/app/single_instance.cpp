// Taking the release folder's lock, with the restart's wait.
#include "app/single_instance.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "plat/text.h"
#include "settings/ini.h"

bool takeReleaseLock(const std::string& releaseDir, double waitSeconds, plat::InstanceLock& lock, bool& busy,
                     std::string& error) {
  // The deadline is fixed once before the loop, so a waitSeconds of 0 makes exactly one attempt.
  const double until = plat::nowSeconds() + waitSeconds;
  for (;;) {
    if (plat::tryInstanceLock(releaseDir, lock, busy, error)) return true;
    // A failure without contention (busy left false) returns at once rather than retrying until
    // the deadline.
    if (!busy || plat::nowSeconds() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

namespace {

std::string knockPath(const std::string& userDir) { return plat::joinPath(userDir, "bring-forward.txt"); }

}  // namespace

bool knockOnFirstWindow(const std::string& userDir, const std::string& releaseDir, double waitSeconds) {
  const std::string path = knockPath(userDir);
  // The knock holds the release folder plus a newline, the exact text takeKnock compares against.
  if (!IniFile::writeAtomically(path, releaseDir + "\n")) return false;
  const double until = plat::nowSeconds() + waitSeconds;
  while (plat::nowSeconds() < until) {
    // The file vanishing is taken as the first window's answer, since takeKnock removes it once
    // read.
    if (!plat::pathExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::error_code ec;
  std::filesystem::remove(plat::pathFromUtf8(path), ec);  // unanswered: no later window takes it as meant for it
  return false;
}

bool takeKnock(const std::string& userDir, const std::string& releaseDir) {
  const std::string path = knockPath(userDir);
  std::string text;
  // Only an exact match, newline included, counts; a knock naming another release folder stays for
  // its own window.
  if (!plat::readWholeFile(path, text) || text != releaseDir + "\n") return false;
  std::error_code ec;
  std::filesystem::remove(plat::pathFromUtf8(path), ec);
  return true;
}

std::string alreadyRunningText(bool french) {
  return french ? "Veyra Launcher est déjà ouvert." : "Veyra Launcher is already running.";
}
