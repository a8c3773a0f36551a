// Going back to the release an update replaced: the kept release on disk, the
// new launcher's word that it runs, the wait for it, and the restore.
#include "update/rollback.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "plat/listing.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "settings/ini.h"
#include "update/update_install.h"
#include "update/version.h"

namespace fs = std::filesystem;

namespace {

const char* const kPreviousFolder = "previous";
const char* const kConfirmedPrefix = "confirmed-";
constexpr double kDefaultWaitSeconds = 60;
// A stopped launcher is gone within moments; its files cannot be put back before.
constexpr double kStopWaitSeconds = 10;
// Putting files back is renames only; a script still busy after this is stuck.
constexpr double kRestoreLimitSeconds = 120;
constexpr int kPollMs = 100;
const int kOutputWaitMs = 2000;

void waitPoll() { std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs)); }

std::string previousDir(const std::string& updateDir) { return plat::joinPath(updateDir, kPreviousFolder); }

// The update script of the release going back: the kept copy when the update
// replaced it, since the one in place now belongs to the release that failed.
std::string keptScript(const App& app, const std::string& version) {
  const std::string kept = plat::joinPath(
      plat::joinPath(plat::joinPath(plat::joinPath(previousDir(updateDir(app)), version), "source"), "tools"),
      "apply_update.py");
  return plat::pathExists(kept) ? kept : plat::joinPath(plat::joinPath(app.sourceDir, "tools"), "apply_update.py");
}

// The kept release this launcher belongs to, as the script named it when it
// kept it; else the newest kept.
std::string ownKeptRelease(const std::string& updateFolder) {
  return releaseKept(updateFolder, launcherVersion) ? std::string(launcherVersion) : keptRelease(updateFolder);
}

}  // namespace

void noteWentBack(App& app, const std::string& leftVersion) {
  // Never offered again by itself: the player chose, or it did not start.
  app.settings.updateSkip = leftVersion;
  app.settings.rolledBackVersion = leftVersion;
  app.settings.rolledBackAt = int64_t(std::time(nullptr));
  app.settings.save(app.launcherIniPath);
  std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
  app.updateCheck->skipVersion = leftVersion;
}

bool releaseKept(const std::string& updateDir, const std::string& version) {
  const std::string folder = plat::joinPath(previousDir(updateDir), version);
  std::error_code ec;
  return !version.empty() && fs::is_directory(plat::pathFromUtf8(folder), ec) &&
         fs::is_regular_file(plat::pathFromUtf8(folder + ".json"), ec);
}

std::string keptRelease(const std::string& updateDir, const std::string& except) {
  std::string newest;
  for (const plat::FileEntry& manifest : plat::listFiles(previousDir(updateDir), ".json")) {
    std::string name = plat::pathToUtf8(plat::pathFromUtf8(manifest.path).filename());
    name.resize(name.size() - 5);
    if (name == except || !releaseKept(updateDir, name)) continue;
    if (newest.empty() || isNewerRelease(name, newest)) newest = name;
  }
  return newest;
}

std::string releaseToGoBackTo(const App& app) {
  return keptRelease(updateDir(app), app.releaseVersion.empty() ? std::string(launcherVersion) : app.releaseVersion);
}

std::string confirmationPath(const std::string& updateDir, const std::string& version) {
  return plat::joinPath(updateDir, kConfirmedPrefix + version);
}

namespace {

// Forgets the kept releases `forget` names, and every launcher's word that it ran.
template <class Forget>
void forgetKept(const std::string& updateDir, Forget forget) {
  std::error_code ec;
  for (const plat::FileEntry& manifest : plat::listFiles(previousDir(updateDir), ".json")) {
    const std::string folder = manifest.path.substr(0, manifest.path.size() - 5);
    if (!forget(plat::pathToUtf8(plat::pathFromUtf8(folder).filename()))) continue;
    // The manifest first: a folder half removed is then no kept release.
    fs::remove(plat::pathFromUtf8(manifest.path), ec);
    fs::remove_all(plat::pathFromUtf8(folder), ec);
  }
  for (const plat::FileEntry& f : plat::listFiles(updateDir, ""))
    if (plat::pathToUtf8(plat::pathFromUtf8(f.path).filename()).rfind(kConfirmedPrefix, 0) == 0)
      fs::remove(plat::pathFromUtf8(f.path), ec);
}

}  // namespace

void forgetOlderReleases(const std::string& updateDir, const std::string& keep) {
  forgetKept(updateDir, [&](const std::string& name) { return name != keep; });
}

void forgetKeptRelease(const std::string& updateDir, const std::string& version) {
  forgetKept(updateDir, [&](const std::string& name) { return name == version; });
}

std::vector<std::string> restoreArgs(const std::string& script, const std::string& version,
                                     const std::string& releaseDir) {
  return {"-I", "-X", "utf8", script, "--restore", version, "--install", releaseDir};
}

std::vector<std::string> updateFailedArguments(const std::vector<std::string>& args, const std::string& releaseDir,
                                               const std::string& version) {
  std::vector<std::string> out = relaunchArguments(args, releaseDir);
  out.push_back("--update-failed");
  out.push_back(version);
  return out;
}

double confirmationWaitSeconds() {
  const double asked = plat::parseLeadingNumber(plat::getEnv("VEYRA_UPDATE_CONFIRM_SECONDS"));
  return asked > 0 ? asked : kDefaultWaitSeconds;
}

bool restoreKeptRelease(App& app, const std::string& script, const std::string& version, std::string& error) {
  plat::ChildProcess child;
  if (!plat::startProcess(child, app.pythonExe, restoreArgs(script, version, app.releaseDir), app.releaseDir, true,
                          error, isInstallerLine))
    return false;
  std::string step, words;
  std::atomic<uint64_t> done{0}, total{0};
  const double start = plat::nowSeconds();
  while (plat::isRunning(child)) {
    for (const std::string& line : plat::takeLines(child)) applyInstallerLine(line, step, done, total, words);
    if (plat::nowSeconds() - start > kRestoreLimitSeconds) {
      plat::stopProcess(child);
      break;
    }
    waitPoll();
  }
  plat::waitOutputEnd(child, kOutputWaitMs);
  for (const std::string& line : plat::takeLines(child)) applyInstallerLine(line, step, done, total, words);
  const int code = plat::exitCode(child);
  if (code == 0 && step == "done") return true;
  error = !words.empty() ? words : "the update script stopped (exit code " + std::to_string(code) + ")";
  return false;
}

bool watchRestart(App& app, double waitSeconds, std::string& error) {
  const std::string folder = updateDir(app);
  const std::string confirmation = confirmationPath(folder, app.updateVersion);
  const std::string kept = ownKeptRelease(folder);
  const double start = plat::nowSeconds();
  for (;;) {
    // Looked at before the exit: a launcher the player closed at once has still said it runs.
    if (plat::pathExists(confirmation)) {
      // A repair kept the damaged copy of this same version: it goes, and
      // the release an earlier update replaced stays to go back to.
      if (app.updateKind == UpdateKind::Repair) forgetKeptRelease(folder, launcherVersion);
      else forgetOlderReleases(folder, kept);
      return true;
    }
    if (!plat::isRunning(app.restarted)) break;
    if (plat::nowSeconds() - start > waitSeconds) {
      plat::stopProcess(app.restarted);
      const double stopped = plat::nowSeconds();
      while (plat::isRunning(app.restarted) && plat::nowSeconds() - stopped < kStopWaitSeconds) waitPoll();
      break;
    }
    waitPoll();
  }
  if (!restoreOwnRelease(app, error)) return false;
  plat::ChildProcess again;
  const std::string exe = app.launcherExe.empty() ? plat::exePath() : app.launcherExe;
  return plat::startProcess(again, exe, updateFailedArguments(app.restartArgs, app.releaseDir, app.updateVersion),
                            app.releaseDir, false, error);
}

bool restoreOwnRelease(App& app, std::string& error) {
  const std::string kept = ownKeptRelease(updateDir(app));
  if (kept.empty()) {
    error = "no earlier release is kept";
    return false;
  }
  if (!restoreKeptRelease(app, keptScript(app, kept), kept, error)) return false;
  app.keptRelease = releaseToGoBackTo(app);
  return true;
}

void confirmRunning(App& app) {
  if (app.confirmVersion.empty()) return;
  const std::string version = app.confirmVersion;
  app.confirmVersion.clear();  // once, written or not
  std::error_code ec;
  fs::create_directories(plat::pathFromUtf8(updateDir(app)), ec);  // a failure leaves the word unsaid
  IniFile::writeAtomically(confirmationPath(updateDir(app), version), version + "\n");
}

bool goBack(App& app, std::string& error) {
  const std::string kept = releaseToGoBackTo(app);
  if (kept.empty()) {
    error = "no earlier release is kept";
    return false;
  }
  const std::string leaving = app.releaseVersion.empty() ? std::string(launcherVersion) : app.releaseVersion;
  if (!restoreKeptRelease(app, plat::joinPath(plat::joinPath(app.sourceDir, "tools"), "apply_update.py"), kept, error))
    return false;
  noteWentBack(app, leaving);
  app.keptRelease = releaseToGoBackTo(app);
  return true;
}

void goBackAndRestart(App& app) {
  const std::string kept = app.keptRelease;
  std::string error;
  if (!goBack(app, error)) {
    app.updateVersion = kept;
    app.updateStage = UpdateStageFailed;
    app.updateNote = {UpdateNoteKind::GoBackFailed, kept, error, 0};
    return;
  }
  // "--updated-to" lets the restarted launcher wait for this one's lock.
  const std::vector<std::string> args = restartArguments(app.restartArgs, app.releaseDir, kept);
  plat::ChildProcess again;
  const std::string exe = app.launcherExe.empty() ? plat::exePath() : app.launcherExe;
  if (plat::startProcess(again, exe, args, app.releaseDir, false, error)) {
    app.quitNow = true;
    return;
  }
  app.updateVersion = kept;
  app.updateStage = UpdateStageFailed;
  app.updateNote = {UpdateNoteKind::RestartFailed, kept, error, 0};
}
