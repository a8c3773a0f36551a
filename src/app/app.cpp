// The App's globals, defaults, destruction and the disk facts the views show.
#include "app/app.h"

#include "plat/shell.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"

bool uiFrench = false;

namespace {
constexpr double kPickerReadsAtExit = 2.0;  // seconds an exit waits for the disc picker's reads
}  // namespace

// Host names are ours to choose; the paths are the release service's.
const char* const defaultUpdateUrl = "https://api.github.com/repos/TheTamblers/Morvane/releases/latest";
const char* const defaultDownloadPrefix = "https://github.com/TheTamblers/Morvane/releases/download/";

App::~App() {
  cancelUpdate.store(true);
  if (updateThread.joinable()) updateThread.join();
  installer.record.reset();
  // A check still in flight is not waited for; it holds its own reference to
  // the shared UpdateCheck and its result is never read.
  if (updateCheck->thread.joinable()) updateCheck->thread.detach();
  game.record.reset();
  build.record.reset();
  discCheck.record.reset();
  stopFileCheck(repair);
  // A picker's read is given a moment to end, so it does not run into the
  // process's exit; one held by a stuck drive is left to the system.
  discPickerWaitForReads(kPickerReadsAtExit);
}

void refreshDiskFacts(App& app) {
  App::DiskFacts& d = app.disk;
  d.discPresent = !app.settings.disc.empty() && plat::pathExists(app.settings.disc);
  d.freeBytes = plat::freeDiskBytes(app.releaseDir);
  d.gameFiles = plat::pathExists(app.gameExe) && plat::pathExists(app.gameElf);
  d.logsFolder = plat::pathExists(app.logsDir);
  d.buildLogsFolder = plat::pathExists(app.buildLogsDir);
  refreshPreflight(app);
}
