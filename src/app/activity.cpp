// The one rule that keeps the launcher's exclusive activities apart.
#include "app/activity.h"

#include "app/app.h"

// The update counts only while downloading, installing or restarting, so an idle or failed update
// blocks nothing.
bool exclusiveActivityRuns(const App& app) {
  const bool updating =
      app.updateStage == Downloading || app.updateStage == Installing || app.updateStage == Restarting;
  const bool checkingFiles = app.repair.stage == FileCheckStage::Checking;
  return app.fileDialog || app.discChecking || app.building || app.gameRunning || updating || checkingFiles;
}

// The activity is not consulted: every kind is refused by the same rule.
bool canStart(const App& app, Activity) { return !exclusiveActivityRuns(app); }

bool quitAllowed(const App& app) { return app.updateStage != Installing; }

// A close during the install is ignored outright; otherwise only a running build asks first.
CloseAction closeRequested(const App& app) {
  if (!quitAllowed(app)) return CloseAction::Ignore;
  return app.building ? CloseAction::Confirm : CloseAction::Quit;
}
