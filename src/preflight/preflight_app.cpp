// Measures this machine and release folder for the preflight, and keeps the
// result in the App.
#include "preflight/preflight_app.h"

#include "app/app.h"
#include "app/window.h"
#include "plat/machine.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "prepare/folders.h"

MachineFacts measureMachine(const App& app) {
  MachineFacts f;
  f.releaseDir = app.releaseDir;
  // build/ and game/ go to the release folder, or to the user folder when the
  // release cannot be written (a system install): that folder's drive is theirs.
  const std::string preparedIn = app.releaseWritable ? app.releaseDir : app.userDir;
  f.freeBytes = plat::freeDiskBytes(preparedIn);
  f.buildStarted = plat::pathExists(app.buildDir);
  f.gameBuilt = plat::pathExists(app.gameExe);
  f.memoryBytes = plat::systemMemoryBytes();
  f.cpuFeatures = plat::cpuFeatures();
  f.knownCpuFeatures = plat::knownCpuFeatures();
  f.glVersion = glIdentity().version;
  // Asked again for the release: a player may have changed its rights meanwhile.
  f.releaseWritable =
      app.releaseWritable ? !plat::pathExists(app.releaseDir) || folderWritable(app.releaseDir) : app.userDirWritable;
  f.tempFolder = plat::tempFolder();
  f.syncedRoots = plat::syncedFolderRoots();
  f.shortPathLimit = plat::shortPathLimit();
  return f;
}

const std::vector<PreflightFinding>& refreshPreflight(App& app, bool fresh) {
  PreflightState& state = app.diagnosis.preflight;
  const double now = plat::nowSeconds();
  if (fresh || state.measuredAt < 0 || now - state.measuredAt >= kPreflightFreshSeconds) {
    state.findings = runPreflight(readKitNeeds(plat::joinPath(app.kitDir, "kit_manifest.json")), measureMachine(app));
    state.measuredAt = now;
  }
  return state.findings;
}

const PreflightFinding* blockingFinding(const App& app) {
  for (const PreflightFinding& f : app.diagnosis.preflight.findings)
    if (f.blocks) return &f;
  return nullptr;
}

std::vector<PreflightFinding> shownFindings(const App& app) {
  std::vector<PreflightFinding> out;
  for (const PreflightFinding& f : app.diagnosis.preflight.findings)
    if (f.blocks || !app.diagnosis.preflight.dismissed.count(f.id)) out.push_back(f);
  return out;
}

void dismissFinding(App& app, PreflightId id) { app.diagnosis.preflight.dismissed.insert(id); }
