// Runs the build script in build mode, follows it frame by frame, stops it on
// request and turns its end into ready, stopped or failed. The time spent is
// banked in launcher.ini once per run so that a resumed preparation reports
// the sum over all its runs.
#include <filesystem>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"
#include "prepare/base_args.h"

std::vector<std::string> buildScriptBaseArgs(const App& app) { return {"-I", "-X", "utf8", app.buildScript}; }

namespace {

void bankTime(App& app, double now) {
  if (app.timeBanked) return;
  app.timeBanked = true;
  app.settings.pendingBuildSeconds += now - app.progress.startTime;
  app.saveSettings();
}

// The failed step's own words first, then what the script printed last and
// the end of the step's log.
FailureCause diagnoseBuildFailure(const App& app, int exitCode) {
  std::vector<std::string> lines(app.progress.outputLines.begin(), app.progress.outputLines.end());
  for (std::string& line : readLogTail(app.failedStepLog())) lines.push_back(std::move(line));
  return findFailureCause(app.progress.errorMessage, lines, exitCode);
}

}  // namespace

void App::startBuild() {
  if (!canStart(*this, Activity::Build) || settings.disc.empty()) return;
  // Measured afresh: a build that cannot succeed here is not worth starting.
  refreshPreflight(*this, true);
  if (blockingFinding(*this)) return;
  std::vector<std::string> args = buildScriptBaseArgs(*this);
  args.insert(args.end(), {"--disc", settings.disc, "--out", buildDir, "--game", gameDir});
  progress.reset(plat::nowSeconds());
  resetStallWatch(diagnosis.stall, progress.startTime);
  diagnosis.buildCause = FailureCause::None;
  stopRequested = false;
  timeBanked = false;
  if (!settings.buildPending) settings.pendingBuildSeconds = 0;
  status = {};

  std::string error;
  if (plat::startProcess(build, pythonExe, args, sourceDir, true, error, isProgressLine)) {
    building = true;
    discRejection = DiscRejection::None;  // an older rejection says nothing about this run
    discCheckOutput.clear();
    settings.buildPending = true;
    saveSettings();
    stage = Preparing;
    currentTab = 0;
  } else {
    progress.failedStep = "verify";
    progress.failure = BuildFailure::CouldNotStart;
    progress.errorMessage = error;
    diagnosis.buildCause = findFailureCause(error, {});
    stage = Failed;
  }
}

void App::pollBuild() {
  if (!building) return;
  double now = plat::nowSeconds();
  std::vector<std::string> lines = plat::takeLines(build);
  const bool news = !lines.empty();
  progress.feedLines(std::move(lines), now);
  if (plat::isRunning(build)) {
    watchForStall(diagnosis.stall, progress, news, now, learnedStepSeconds(progress, settings.lastBuildSeconds));
    return;
  }
  diagnosis.stall.stalled = false;

  plat::waitOutputEnd(build, 2000);
  progress.feedLines(plat::takeLines(build), now);
  building = false;
  int code = plat::exitCode(build);
  bankTime(*this, now);

  if (progress.resultSeen && code == 0) {
    settings.buildPending = false;
    settings.built = true;
    settings.lastBuildSeconds = settings.pendingBuildSeconds;
    settings.pendingBuildSeconds = 0;
    saveSettings();
    refreshReleaseInfo();
    stage = Ready;
    status = {StatusKind::Ready, settings.lastBuildSeconds};
    std::error_code ec;
    std::filesystem::remove(plat::pathFromUtf8(keptErrorReportPath()), ec);  // it spoke of an older run
  } else if (stopRequested) {
    stage = Ready;
    status = {StatusKind::Stopped, 0};
  } else {
    if (progress.errorMessage.empty()) {
      int running = progress.runningStep();
      progress.failedStep = running >= 0 ? progress.steps[running].key : std::string();
      progress.failure = BuildFailure::Exited;
      progress.exitCode = code;
    }
    diagnosis.buildCause = diagnoseBuildFailure(*this, code);
    stage = Failed;
    keepBuildErrorReport();
  }
}

void App::stopBuild() {
  stopRequested = true;
  plat::stopProcess(build);
  // Only a run in progress has time to bank: without one, startTime belongs to
  // an earlier run (or to nothing) and the difference would be meaningless.
  if (building) bankTime(*this, plat::nowSeconds());
}

void digestBuild(Digest& d, App& app) {
  d.add(app.building);
  d.add(app.stopRequested);
  for (const BuildStep& step : app.progress.steps) {
    d.add(int(step.state));
    d.add(step.percent);
    d.add(int(step.elapsedSeconds));  // a finished step shows its duration in whole seconds
  }
  d.add(app.progress.failedStep);
  d.add(app.progress.errorMessage);
  d.add(app.progress.resultSeen);
  d.add(int(app.progress.failure));
  d.add(app.progress.exitCode);
  d.add(int(app.status.kind));
  d.add(app.status.seconds);
  d.add(app.settings.buildPending);
}
