// The update itself: the checksum file and the archive downloaded on a thread,
// the release's update script run and followed, then the new launcher started.
#include "update/update_install.h"

#include <filesystem>
#include <system_error>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "plat/http.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "saves/backups.h"
#include "update/release_manifest.h"
#include "update/release_signature.h"
#include "update/rollback.h"
#include "update/update_check.h"
#include "update/version.h"

namespace fs = std::filesystem;

namespace {

const uint64_t maxChecksumBytes = 4096;
const uint64_t maxArchiveBytes = 2147483648ull;
const int installerOutputWaitMs = 2000;

std::string archivePath(const App& app) {
  return plat::joinPath(updateDir(app), releaseAssetName(app.updateVersion));
}

// The downloaded files and the update folder go, so a refused or failed
// update leaves the release folder as it was. The folder stays when it still
// holds something (old_files.txt of an earlier update, or the part of an
// archive whose transfer broke off, kept for "Try again" or the next start).
void removeDownload(const std::string& path, const std::string& folder, bool keepPartial = false) {
  std::error_code ec;
  for (const char* suffix : {"", ".sha256", ".sig"}) fs::remove(plat::pathFromUtf8(path + suffix), ec);
  if (!keepPartial) plat::removePartialDownload(path);
  fs::remove(plat::pathFromUtf8(folder), ec);  // only when empty
}

// On the download's thread: the checksum file, the signature (when this build
// checks signatures) and its check, the archive, then the archive against the
// signed size and SHA-256, which reads the whole archive and so must not run
// on the frame loop. The signature comes first so a refused release costs no
// archive, and a good one caps the archive at its signed size.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the thread owns its copies
void downloadRelease(App* app, std::string url, std::string path, std::string version, std::string name,
                     std::string folder) {  // NOLINT(performance-unnecessary-value-param)
  std::string agent = std::string("Veyra-Launcher/") + launcherVersion;
  std::string error;
  std::atomic<uint64_t> smallDone{0}, smallTotal{0};
  bool ok = plat::httpDownload(url + ".sha256", agent, path + ".sha256", smallDone, smallTotal, app->cancelUpdate,
                               error, maxChecksumBytes, plat::smallDownloadLimits);
  const bool signedOnly = signaturesChecked();
  int refusal = RefusalNone;
  ReleaseManifest signedRelease;
  if (ok && signedOnly) {
    ok = plat::httpDownload(url + ".sig", agent, path + ".sig", smallDone, smallTotal, app->cancelUpdate, error,
                            maxSignatureFileBytes, plat::smallDownloadLimits);
    if (!ok && !app->cancelUpdate.load()) error = "no signature file (" + error + ")";
    if (ok) refusal = checkSignedManifest(path + ".sig", version, name, compiledReleaseKeys(), signedRelease, error);
  }
  if (ok && refusal == RefusalNone) {
    const uint64_t cap = signedOnly ? signedRelease.size : maxArchiveBytes;
    ok = plat::httpDownloadResumable(url, agent, path, app->updateBytesDone, app->updateBytesTotal, app->cancelUpdate,
                                     error, cap, plat::largeDownloadLimits);
    if (!ok && signedOnly && app->updateBytesDone.load() > cap) {
      ok = true;  // the transfer was ours to end: the server sent more than was signed
      refusal = RefusalMismatch;
      error = "the server sent more than the signed " + std::to_string(cap) + " bytes";
    }
  }
  if (ok && signedOnly && refusal == RefusalNone) refusal = checkArchiveMatches(path, signedRelease, error);
  if (!ok || refusal != RefusalNone) removeDownload(path, folder, !ok && refusal == RefusalNone);
  {
    std::lock_guard<std::mutex> lock(app->updateMutex);
    app->downloadOk = ok;
    app->downloadRefusal = refusal;
    app->downloadError = ok && refusal == RefusalNone ? std::string() : error;
  }
  app->downloadFinished.store(true);
}

}  // namespace

void App::startUpdate(const std::string& tag, const std::string& version, UpdateKind kind) {
  if (!canStart(*this, Activity::Update) || tag.empty() || version.empty()) return;
  // Whatever the release service says: never back, never the same again
  // (but to repair), and never a version this restart chain already
  // installed without effect.
  const bool repairing = kind == UpdateKind::Repair && version == launcherVersion;
  if (!repairing && (!isNewerRelease(version, launcherVersion) || version == unreachedVersion)) {
    updateVersion = version;
    updateStep.clear();
    updateStage = UpdateStageFailed;
    updateNote = {
        version == unreachedVersion ? UpdateNoteKind::NotTakenEffect : UpdateNoteKind::NotNewer, version, {}, 0};
    return;
  }
  std::error_code ec;
  fs::create_directories(plat::pathFromUtf8(updateDir(*this)), ec);  // a failure shows in the download
  updateVersion = version;
  updateKind = repairing ? UpdateKind::Repair : UpdateKind::Update;
  updateNote = {};
  updateStep.clear();
  cancelUpdate.store(false);
  downloadFinished.store(false);
  updateBytesDone.store(0);
  updateBytesTotal.store(0);
  updateStage = Downloading;
  if (updateThread.joinable()) updateThread.join();
  try {
    updateThread = std::thread(downloadRelease, this, downloadPrefix + tag + "/" + releaseAssetName(version),
                               archivePath(*this), version, releaseAssetName(version), updateDir(*this));
  } catch (const std::system_error& e) {
    updateStage = UpdateStageFailed;
    updateNote = {UpdateNoteKind::DownloadFailed, version, e.what(), 0};
  }
}

void App::pollUpdate() {
  if (updateStage == Downloading) {
    if (!downloadFinished.load()) return;
    if (updateThread.joinable()) updateThread.join();
    bool ok;
    int refusal;
    std::string error;
    {
      std::lock_guard<std::mutex> lock(updateMutex);
      ok = downloadOk;
      refusal = downloadRefusal;
      error = downloadError;
    }
    if (ok && refusal != RefusalNone) {
      updateStage = UpdateStageFailed;
      updateNote = {UpdateNoteKind::Refused, updateVersion, error, refusal};
      return;
    }
    if (!ok) {
      updateStage = cancelUpdate.load() ? UpdateStageIdle : UpdateStageFailed;
      updateNote = {error == "HTTP 407" ? UpdateNoteKind::ProxyLogin : UpdateNoteKind::DownloadFailed, updateVersion,
                    error, 0};
      return;
    }
    std::string zip = archivePath(*this);
    // The saves are kept before anything is replaced; an update that could
    // not keep them does not go ahead.
    std::string backupError;
    if (!backupSaves(*this, BackupReason::BeforeUpdate, backupError)) {
      updateStage = UpdateStageFailed;
      updateNote = {UpdateNoteKind::SavesNotKept, updateVersion, backupError, 0};
      removeDownload(zip, updateDir(*this));
      return;
    }
    updateBytesDone.store(0);
    updateBytesTotal.store(0);
    std::string startError;
    if (plat::startProcess(installer, pythonExe, installerArgs(sourceDir, zip, updateVersion, releaseDir), releaseDir,
                           true, startError, isInstallerLine)) {
      updateStage = Installing;
    } else {
      updateStage = UpdateStageFailed;
      updateNote = {UpdateNoteKind::CouldNotStart, updateVersion, startError, 0};
    }
    return;
  }
  if (updateStage != Installing) return;

  for (const std::string& line : plat::takeLines(installer))
    applyInstallerLine(line, updateStep, updateBytesDone, updateBytesTotal, updateNote.detail);
  if (plat::isRunning(installer)) return;
  plat::waitOutputEnd(installer, installerOutputWaitMs);
  for (const std::string& line : plat::takeLines(installer))
    applyInstallerLine(line, updateStep, updateBytesDone, updateBytesTotal, updateNote.detail);
  int code = plat::exitCode(installer);
  // Done with: its output reader is joined before the new launcher is forked.
  installer = plat::ChildProcess();

  if (code == 0 && updateStep == "done") {
    // The new launcher is a plain process of its own: it outlives this one,
    // which only watches for its word that it runs (watchRestart).
    std::string startError;
    const std::string exe = launcherExe.empty() ? plat::exePath() : launcherExe;
    std::error_code ec;
    fs::remove(plat::pathFromUtf8(confirmationPath(updateDir(*this), updateVersion)), ec);  // an earlier try's
    if (plat::startProcess(restarted, exe, restartArguments(restartArgs, releaseDir, updateVersion),
                           releaseDir, false, startError)) {
      updateStage = Restarting;
      quitNow = true;
    } else {
      updateStage = UpdateStageFailed;
      // This launcher is the release going back, and it still runs: once its
      // files are back it simply carries on.
      std::string backError;
      if (restoreOwnRelease(*this, backError)) {
        noteWentBack(*this, updateVersion);
        updateNote = {UpdateNoteKind::RolledBack, updateVersion, {}, 0};
      } else {
        updateNote = {UpdateNoteKind::RestartFailed, updateVersion, startError, 0};
      }
    }
    return;
  }
  updateStage = UpdateStageFailed;
  removeDownload(archivePath(*this), updateDir(*this));  // the script's own clean-up may not have run
  // The script's own last words, else the launcher's word for its end.
  if (updateNote.detail.empty()) updateNote = {UpdateNoteKind::ScriptStopped, updateVersion, {}, code};
  else updateNote.kind = UpdateNoteKind::ScriptError;
}

void pollUpdateNow(App& app) {
  if (!app.updateNow || app.updateStage != UpdateStageIdle) return;
  int state;
  std::string tag, version;
  {
    std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
    state = app.updateCheck->state;
    tag = app.updateCheck->latestTag;
    version = app.updateCheck->latestVersion;
  }
  if (state != UpdateAvailable) return;
  app.updateNow = false;
  app.startUpdate(tag, version);
}

void digestUpdateInstall(Digest& d, App& app) {
  d.add(app.updateStage);
  d.add(app.updateVersion);
  d.add(int(app.updateNote.kind));
  d.add(app.updateNote.version);
  d.add(app.updateNote.detail);
  d.add(app.updateNote.code);
  d.add(app.updateStep);
  d.add(app.updateBytesDone.load());
  d.add(app.updateBytesTotal.load());
}
