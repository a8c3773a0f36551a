// The frame loop: polls every activity, runs one self-test step, then draws
// the interface from the App's fields, but only when the picture can have
// changed: after window events, when what the interface shows moved on, while
// something on screen moves by itself, and for every self-test step. Otherwise
// it waits for events up to the next thing it has to look at. While the game
// runs the window is hidden and the loop only waits for events and polls.
#include "app/frame_loop.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "app/frame_pacing.h"
#include "app/single_instance.h"
#include "app/window.h"
#include "plat/text.h"
#include "selftest/selftest.h"
#include "ui/disc_picker.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "update/rollback.h"
#include "update/update_install.h"

namespace {

// The hidden loop's wait while the game runs.
constexpr double kHiddenWait = 0.1;

// Something runs that can change the picture on its own.
bool activityInFlight(App& app) {
  if (app.fileDialog || app.discChecking || app.building || app.gameRunning || app.updateStage == Downloading ||
      app.updateStage == Installing || app.updateNow || discPickerBusy(app.discPicker) ||
      app.repair.stage == FileCheckStage::Checking)
    return true;
  std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
  return app.updateCheck->state == UpdateChecking;
}

}  // namespace

void runFrameLoop(App& app, Selftest* selftest, double loopStart) {
  bool eventPending = true;  // while hidden, the window system is asked only when it has news
  FramePacer pacer;
  for (;;) {
    // A quit asked for while the update script runs waits for it to end.
    if (app.quitNow && quitAllowed(app)) {
      if (app.building) app.stopBuild();
      break;
    }
    bool events = false;
    if (!app.launcherHidden || eventPending) {
      if (pollWindowEvents(&events)) {
        const CloseAction action = closeRequested(app);
        if (action == CloseAction::Confirm) app.quitConfirmOpen = true;
        else if (action == CloseAction::Quit) break;
      }
    }
    const double now = plat::nowSeconds();
    app.uptime = now - loopStart;

    app.pollFileDialog();
    app.pollDiscCheck();

    if (app.building) app.pollBuild();

    app.pollUpdate();

    pollUpdateNow(app);
    pollFileCheck(app);
    pollCheckLimit(app);

    app.pollGame();

    pollDiscPicker(app.discPicker, now);

    const bool selftestRuns = selftest && !selftest->finished();
    if (selftestRuns) selftest->runStep(app, plat::nowSeconds());

    if (app.launcherHidden) {
      eventPending = waitWindowEvent(kHiddenWait);
      continue;
    }
    // Hidden while the game runs, it leaves a second window's knock unanswered.
    if (takeKnock(app.userDir, app.releaseDir)) bringWindowForward();
    eventPending = true;

    // Every turn, the idle wake included: a disc image deleted meanwhile shows
    // within the longest wait.
    refreshDiskFacts(app);
    PaceFacts facts;
    facts.now = now;
    facts.events = events;
    facts.selftestStep = selftestRuns;
    facts.view = windowView();
    facts.digest = pictureDigest(app);
    facts.motion = motionOn(app);
    facts.activityRuns = activityInFlight(app);
    double wait = 0;
    if (!frameDue(pacer, facts, wait)) {
      eventPending = waitWindowEvent(std::max(wait, 0.001));
      continue;
    }

    beginFrame();
    beginAccessFrame(app);
    drawBackground(app.uptime, motionOn(app));
    drawUi(app);
    speakFrame(app);
    const bool moving = takeTimedElementMark();
    const bool settling = interfaceSettling(app);
    presentFrame(app.screenshotPath);
    app.screenshotPath.clear();
    confirmRunning(app);
    // The state before drawing: a click handled while drawing changes it, and
    // the next pass draws its effect.
    frameDrawn(pacer, now, facts.digest, moving, settling);
  }
}
