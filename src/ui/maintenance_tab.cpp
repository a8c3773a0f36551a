// The Maintenance tab: rebuild, disc image, folders, save backups, the update
// check and Steam.
#include <imgui.h>

#include <filesystem>
#include <string>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "plat/bidi.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"
#include "ui/diagnose_views.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/player_things.h"
#include "ui/repair_views.h"
#include "ui/style.h"
#include "ui/views.h"
#include "ui/words.h"
#include "update/rollback.h"
#include "update/version.h"

namespace {

// The Maintenance tab's measures at scale 1.
struct MaintenanceMeasures {
  // The label column's width, scaled by uiScale in drawMaintenanceTab to build the
  // ActionRowLayout; the description gets what is left of W.
  float headingGap = 6, labelWidth = 270;
  float versionGap = 4, versionSize = 16;  // the version line where updates are off
};
constexpr MaintenanceMeasures kM;

}  // namespace

// Adds every app value this tab's rows depend on: the two logs-folder flags choose a folder or
// enable a row, userDirWritable adds a sentence, and a non-empty keptRelease shows the Go back
// row.
void digestMaintenanceTab(Digest& d, App& app) {
  d.add(app.disk.logsFolder);
  d.add(app.disk.buildLogsFolder);
  d.add(app.userDirWritable);
  d.add(app.keptRelease);
}

// Copies the update check's fields while holding its mutex, then builds the text from the copies,
// so the lock covers only the copying.
std::string versionLine(App& app) {
  int state;
  std::string latest, error;
  bool manual;
  CheckFailure failure;
  int httpStatus;
  int64_t retryAt;
  {
    std::lock_guard lock(app.updateCheck->mutex);
    state = app.updateCheck->state;
    latest = app.updateCheck->latestVersion;
    error = app.updateCheck->error;
    manual = app.updateCheck->manual;
    failure = app.updateCheck->failure;
    httpStatus = app.updateCheck->httpStatus;
    retryAt = app.updateCheck->retryAt;
  }
  std::string line = std::string(tr("This is version ", "Version installée : ")) + launcherVersion + ".";
  // Without self-update, the line ends with the packages sentence whatever the check's state, and
  // no check result is shown.
  if (!app.selfUpdate)
    return line + tr(" New versions come with your system's packages.",
                     " Les nouvelles versions viennent avec les paquets du système.");
  if (state == UpdateChecking) line += tr(" Checking…", " Vérification…");
  else if (state == UpdateAvailable)
    line += uiFrench ? " La version " + latest + " est disponible (onglet Jouer)."
                     : " Version " + latest + " is available (Play tab).";
  else if (state == UpdateUpToDate) line += tr(" It is the latest.", " C'est la plus récente.");
  // A rate limit is said even after the automatic check: it explains why
  // the launcher does not ask again at its next start.
  else if (state == UpdateFailed && (manual || failure == CheckFailure::RateLimited))
    line += " " + checkFailedSentence(failure, httpStatus, error, retryAt);
  return line;
}

std::string userFolderLine(const App& app) {
  std::string line =
      app.portable
          ? std::string(tr("Portable mode (portable.txt beside the launcher): memory cards and settings in ",
                           "Mode portable (portable.txt à côté du lanceur) : cartes mémoire et réglages dans ")) +
                plat::visualOrder(app.userDir) + "."
          : std::string(tr("Memory cards and settings: ", "Cartes mémoire et réglages : ")) +
                plat::visualOrder(app.userDir);
  // Said here because every save would otherwise fail without a word.
  if (!app.userDirWritable)
    line += tr(" Nothing can be saved there: the folder cannot be written to.",
               " Rien ne peut y être enregistré : impossible d'écrire dans ce dossier.");
  return line;
}

std::string rebuildLine(const App& app) {
  std::string line = tr("After an update: builds the game again (only what changed).",
                        "Après une mise à jour : reconstruit le jeu (seulement ce qui a changé).");
  // When the release folder is read-only, the sentence names gameDir, where the game is prepared
  // instead.
  if (!app.releaseWritable)
    line += std::string(tr(" The launcher's folder cannot be written to, so the game is prepared in ",
                           " Le dossier du lanceur est en lecture seule : le jeu est préparé dans ")) +
            app.gameDir + ".";
  return line;
}

// Rows are drawn top to bottom; the flag passed to each actionRow enables or disables it, and the
// last argument, where given, marks the row that takes the focus target.
void drawMaintenanceTab(App& app, float W) {
  const float s = uiScale;
  heading("Maintenance", kText);
  gap(kM.headingGap);
  const ActionRowLayout row{kM.labelWidth * s, W};
  // The focus target is the first row that can be used: Rebuild, unless
  // something runs or there is no disc yet; the problem report's list takes
  // it while it is open.
  // A preflight finding that blocks a build shows above Rebuild, with its reason.
  const bool canRebuild = canStart(app, Activity::Build) && !app.settings.disc.empty() && !blockingFinding(app);
  const bool canChange = canStart(app, Activity::DiscCheck);
  // -1 while the problem report is open, so no row here claims the target. Otherwise the first
  // usable row wins: if Rebuild is blocked (no disc, say) but a disc check may start, the result
  // is 1, Change disc image; if neither, 2, Open saves folder, which is always enabled.
  const int targetRow = app.diagnosis.report.open ? -1 : canRebuild ? 0 : canChange ? 1 : 2;

  // Preflight findings are hidden while a build runs.
  if (!app.building) preflightNotices(app, W);
  if (actionRow(row, tr("Rebuild", "Reconstruire"), rebuildLine(app), canRebuild, targetRow == 0))
    app.startBuild();
  if (actionRow(row, tr("Change disc image", "Changer d'image disque"),
                tr("Use another copy of your disc.", "Utiliser une autre copie de votre disque."), canChange,
                targetRow == 1))
    app.chooseDiscImage();
  discCheckOutcome(app, W);
  if (actionRow(row, tr("Open saves folder", "Dossier des sauvegardes"), userFolderLine(app), true, targetRow == 2))
    plat::shellOpen(app.userDir);
  drawSavesRows(app, row);
  if (actionRow(row, tr("Open game logs", "Journaux du jeu"),
                tr("What the game wrote, and crash reports.", "Ce que le jeu a écrit, et les rapports de plantage."),
                true))
    plat::shellOpen(app.disk.logsFolder ? app.logsDir : app.userDir);
  if (actionRow(row, tr("Open build logs", "Journaux de préparation"),
                tr("One file per step of preparing the game.", "Un fichier par étape de la préparation."),
                app.disk.buildLogsFolder))
    plat::shellOpen(app.buildLogsDir);
  problemReportRow(app, row, W);
  fileCheckRows(app, row);
  // Without self-update the tab ends with the version as dim text: no update, Go back or Steam
  // rows.
  if (!app.selfUpdate) {
    gap(kM.versionGap);
    styledText(versionLine(app), kM.versionSize, kDimText);
    return;
  }
  // Reads the state under the lock only to disable Check for updates while a check runs;
  // versionLine takes the lock again for its own copy.
  int state;
  {
    std::lock_guard lock(app.updateCheck->mutex);
    state = app.updateCheck->state;
  }
  if (actionRow(row, tr("Check for updates", "Vérifier les mises à jour"), versionLine(app), state != UpdateChecking))
    app.updateCheck->start(app.updateUrl, true);
  // Shown only when a replaced release is kept; enabled only when an update activity may start.
  if (!app.keptRelease.empty()) {
    const std::string label = trs("Go back to ", "Revenir à la version ") + app.keptRelease;
    if (actionRow(row, label.c_str(),
                  tr("The release the last update replaced is kept: puts it back and restarts the launcher.",
                     "La version remplacée par la dernière mise à jour est gardée : la remet en place et relance "
                     "le lanceur."),
                  canStart(app, Activity::Update)))
      goBackAndRestart(app);
  }
  // The Steam rows come last and appear only with self-update, after the early return above.
  drawSteamRows(app, row);
}
