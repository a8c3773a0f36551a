// The entry point: text mode, or window mode with an optional self-test.
#include <SDL3/SDL_main.h>
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/report.h"
#include "app/single_instance.h"
#include "app/window.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "prepare/folders.h"
#include "selftest/selftest.h"
#include "ui/words.h"
#include "update/rollback.h"
#include "update/update_check.h"
#include "update/version.h"

static std::unique_ptr<Selftest> makeSelftest(const Options& o, const App& app) {
  auto st = std::make_unique<Selftest>();
  st->discImage = o.selftest;
  st->shotsDir = o.shots.empty() ? plat::joinPath(app.releaseDir, "selftest") : o.shots;
  st->wrongDisc = o.wrong;
  st->errorDemo = o.errorDemo;
  st->cancelAtCompile = o.cancel;
  st->screensOnly = o.screens;
  st->watchUpdate = o.screens && o.updateNow;
  st->playSeconds = o.playSeconds;
  st->crashSeconds = o.crashSeconds;
  st->gamepad = o.gamepad;
  std::error_code ec;
  std::filesystem::create_directories(plat::pathFromUtf8(st->shotsDir), ec);
  st->log = plat::openFile(plat::joinPath(st->shotsDir, "selftest.log"), "wb");
  st->logStart = plat::nowSeconds();
  st->logLine("release %s, user folder %s", app.releaseDir, app.userDir);
  st->build();
  return st;
}

int main(int argc, char** argv) {
  plat::saveCommandLine(argc, argv);
  const std::vector<std::string> args = plat::commandLineArgs();
  Options options = parseOptions(args);
  if (options.release.empty()) options.release = plat::exeDir();
  // Once, here: the update script and the restarted launcher run in the
  // release folder, where a relative path would name rel/rel.
  options.release = absoluteFolder(options.release);
  if (options.textMode()) return runTextMode(options);
  if (options.headlessMode()) return runHeadless(options);

  auto app = std::make_unique<App>();
  app->resolveLayout(options.release);
  std::string error;
  // One launcher per release folder, held until this process ends. A
  // launcher restarted by an update waits for the one that started it.
  plat::InstanceLock lock;
  bool busy = false;
  if (!takeReleaseLock(app->releaseDir, options.updatedTo.empty() ? 0 : kRestartLockWaitSeconds, lock, busy, error) &&
      busy) {
    const std::string text = alreadyRunningText(uiFrench);
    std::fprintf(stderr, "%s\n", text.c_str());
    plat::allowForegroundHandOver();
    // The window that came forward says it all; a holder that did not needs the words.
    if (!knockOnFirstWindow(app->userDir, app->releaseDir, kKnockWaitSeconds)) plat::errorBox("Veyra Launcher", text);
    return kExitBusy;
  }
  if (!app->selfUpdate && (options.updateNow || !options.updateUrl.empty() || !options.downloadPrefix.empty())) {
    std::fprintf(stderr, "Updates are off in this build: the system's packages bring new versions.\n");
    options.updateNow = false;
  }
  if (!openWindow("Veyra Launcher", 1120, 760, float(options.uiScale), error)) {
    plat::errorBox("Veyra Launcher", error);
    app.reset();
    return 1;
  }
  resetDarkColors();
  loadFonts();
  startReadingSystemAccess(*app);
  if (!options.updateUrl.empty()) app->updateUrl = options.updateUrl;
  if (!options.downloadPrefix.empty()) app->downloadPrefix = options.downloadPrefix;
  app->updateNow = options.updateNow;
  app->repair.repairNow = options.repair;
  if (options.repair) startFileCheck(*app);
  app->restartArgs = args;
  app->launcherExe = plat::exePath();
  if (!options.updatedTo.empty() && isNewerRelease(options.updatedTo, launcherVersion))
    app->unreachedVersion = options.updatedTo;
  if (options.updatedTo == launcherVersion) app->confirmVersion = launcherVersion;
  app->keptRelease = releaseToGoBackTo(*app);
  app->updateCheck->skipVersion = app->settings.updateSkip;
  if (!options.updateFailed.empty()) {
    // The launcher that installed it put this release back: said on the Play
    // tab, and kept in launcher.ini before the start-up check can offer it.
    noteWentBack(*app, options.updateFailed);
    app->updateVersion = options.updateFailed;
    app->updateStage = UpdateStageFailed;
    app->updateNote = {UpdateNoteKind::RolledBack, options.updateFailed, {}, 0};
  }
  // A replaced API address (a mirror, a test service) gets no fallback to the
  // real release pages unless one is named too.
  app->updateCheck->latestUrl = !options.latestUrl.empty()  ? options.latestUrl
                                : options.updateUrl.empty() ? latestReleasePage
                                                            : "";
  if (app->selfUpdate) startAutomaticCheck(*app);

  std::unique_ptr<Selftest> selftest;
  if (!options.selftest.empty()) selftest = makeSelftest(options, *app);
  if (selftest && selftest->gamepad) {
    if (!attachVirtualGamepad(error)) {
      selftest->logLine("FAIL %s", error);
      selftest->failed = true;
      app->quitNow = true;
    }
    // The self-test sees what the player sees: which item holds the focus.
    ImGui::GetIO().UserData = &selftest->trace;
  }

  runFrameLoop(*app, selftest.get(), plat::nowSeconds());

  if (app->building) app->stopBuild();
  closeWindow();
  if (app->updateStage == Restarting) {
    // The new launcher waits for this folder's lock; this one only watches.
    plat::releaseInstanceLock(lock);
    if (!watchRestart(*app, confirmationWaitSeconds(), error)) {
      const std::string text = updateWords({UpdateNoteKind::RollbackFailed, app->updateVersion, error, 0});
      std::fprintf(stderr, "%s\n", text.c_str());
      // A self-test has its log; a player has nothing else left to read it in.
      if (selftest) selftest->logLine("FAIL %s", text);
      else plat::errorBox("Veyra Launcher", text);
    }
  }
  int code = 0;
  if (selftest) {
    if (selftest->log) std::fclose(selftest->log);
    selftest->log = nullptr;
    if (!selftest->finished() || selftest->failed) code = 1;
  }
  selftest.reset();
  app.reset();
  return code;
}
