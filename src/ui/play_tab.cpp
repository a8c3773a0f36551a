// The Play tab (prepare, continue or play; the rebuild notice, the update offer
// or progress, the last game run) and the preparing-stopped view.
#include <imgui.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "app/window.h"
#include "game/game_run.h"
#include "plat/bidi.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"
#include "ui/diagnose_views.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"
#include "ui/words.h"
#include "update/version.h"

namespace {

// The Play tab's measures at scale 1.
struct PlayMeasures {
  float headingGap = 4, discLineSize = 17, bodySize = 19, bodyAlpha = 0.92f, lowSpaceGiB = 5.0f, beforeButton = 10;
  float noticeGap = 8, selectHeight = 56, selectFont = 20;
  float prepareW = 300, prepareH = 64, prepareFont = 24;
  float checkingSize = 17, reasonGap = 6;
  float playW = 300, playH = 84, playFont = 34, readyX = 330, readyY = 4, readySize = 22, readyFileSize = 16;
  float keyGap = 14, keyW = 38, keyH = 30, keyRounding = 7, keyTextX = 10, keyTextY = 5, keyFont = 16;
  float keyHintX = 50, keyHintY = 3, keyHintSize = 18;
  float statusGap = 10, statusSize = 18;
  float sectionGap = 12, rowH = 48, rowFont = 20, rowGap = 12, afterNotice = 6, barH = 18;
  float runGap = 10, runAfterNotice = 8;
  float stoppedGap = 2, atSize = 18, atGap = 4, adviceGap = 10, stoppedRowH = 52, copiedSeconds = 2;
};
constexpr PlayMeasures kP;

// When "Copy details" was last clicked, in uptime seconds.
double lastCopyTime = -10;


// Only Ready and Stopped get their own colour. None, and any kind not listed, falls through to the
// normal text colour.
uint32_t statusColour(StatusKind kind) {
  switch (kind) {
    case StatusKind::Ready: return kGreen;
    case StatusKind::Stopped: return kAmber;
    case StatusKind::None:
      break;
  }
  return kText;
}

// Draws nothing, not even the gap, when statusWords gives an empty string, so an idle status takes
// no space.
void statusLine(const App& app) {
  const std::string text = statusWords(app.status);
  if (text.empty()) return;
  gap(kP.statusGap);
  styledText(text, kP.statusSize, statusColour(app.status.kind), 1);
  traceRole(TraceRole::Live);
}

// The warning when the drive is nearly full, empty when it is not (or unknown).
std::string lowSpaceText(const App& app) {
  // The divisor is 2^30, so freeGiB is in binary gigabytes. For example, 3221225472 free bytes
  // give 3.0, which is under lowSpaceGiB (5), so the text reads "Only 3.0 GB free on this drive.".
  const double freeGiB = double(app.disk.freeBytes) / 1073741824.0;
  // Zero free bytes count as unknown and give no warning, as do 5.0 or more. The warning shows
  // only strictly between the two.
  if (!(freeGiB > 0 && freeGiB < kP.lowSpaceGiB)) return {};
  char text[128];
  std::snprintf(text, sizeof text, tr("Only %.1f GB free on this drive.", "Seulement %.1f Go libres sur ce disque."),
                freeGiB);
  return text;
}

// pending (the settings' buildPending) switches the heading, the paragraph and the button label
// between a first preparation and one that resumes. The rest of the branch is the same for both.
void notBuiltBranch(App& app, float W, bool pending) {
  const float s = uiScale;
  heading(pending ? tr("Preparing was stopped", "La préparation a été interrompue")
                  : tr("Your disc is ready", "Votre disque est prêt"),
          kText);
  styledText(trs("USA disc (SLUS-20999)", "Disque américain (SLUS-20999)") + "  ·  " +
                 plat::visualOrder(fileNameOf(app.settings.disc)),
             kP.discLineSize, kGreen);
  gap(kP.headingGap);
  styledParagraph(pending ? tr("It continues where it left off.", "Elle reprend là où elle s'était arrêtée.")
                          : tr("The game is built once, from your disc. It takes a few minutes and about 10 GB of free "
                               "space.",
                               "Le jeu est construit une seule fois, à partir de votre disque. Cela prend quelques "
                               "minutes et environ 10 Go d'espace libre."),
                  kP.bodySize, kText, kP.bodyAlpha);
  if (const std::string low = lowSpaceText(app); !low.empty()) styledText(low, kP.discLineSize, kAmber);
  gap(kP.beforeButton);
  // When the chosen disc image is missing, the prepare button is replaced by a way to pick it
  // again, so no prepare button is offered for a path that no longer exists.
  if (!app.disk.discPresent) {
    notice(tr("The disc image is no longer where it was. Select it again.",
              "L'image disque n'est plus à son emplacement. Choisissez-la à nouveau."),
           plat::visualOrder(app.settings.disc), kAmber, W);
    gap(kP.noticeGap);
    // The text after ### is the ImGui ID, so the button keeps the same identity in both languages.
    if (button(tr("Select your disc image…###select", "Choisir votre image disque…###select"),
               ImVec2(0, kP.selectHeight * s), Primary, canStart(app, Activity::DiscCheck), kP.selectFont))
      app.chooseDiscImage();
    defaultButton();
  } else {
    // preflightNotices draws its own notices and returns whether one of them blocks a build. In
    // that case the prepare button is disabled even when canStart would allow a build.
    const bool blocked = preflightNotices(app, W);
    if (button(pending ? tr("Continue preparing###prepare", "Reprendre la préparation###prepare")
                       : tr("Prepare the game###prepare", "Préparer le jeu###prepare"),
               ImVec2(kP.prepareW * s, kP.prepareH * s), Primary, canStart(app, Activity::Build) && !blocked,
               kP.prepareFont))
      app.startBuild();
    defaultButton();
  }
  // The disc check outcome and the status line follow the button in both cases, so a rejection
  // after "Select your disc image…" appears right below it.
  discCheckOutcome(app, W);
  statusLine(app);
}

// Drawn once gamePrepared holds: the Play button with the ready text beside it, the F2 key hint
// below, then the rebuild notice when needsRebuild holds.
void builtBranch(App& app, float W) {
  const float s = uiScale;
  // p is the Play button's top-left corner; the ready text and everything below it are placed
  // relative to it by hand.
  const ImVec2 p = ImGui::GetCursorScreenPos();
  if (button(tr("Play###play", "Jouer###play"), ImVec2(kP.playW * s, kP.playH * s), Primary,
             canStart(app, Activity::Game), kP.playFont))
    app.launchGame();
  defaultButton();
  // Puts the ready text to the right of the button. readyX (330) is past playW (300), which leaves
  // a 30-unit gap at scale 1, times uiScale.
  ImGui::SetCursorScreenPos(ImVec2(p.x + kP.readyX * s, p.y + kP.readyY * s));
  ImGui::BeginGroup();
  styledText(tr("Ready to play", "Prêt à jouer"), kP.readySize, kGreen);
  styledText(plat::visualOrder(fileNameOf(app.settings.disc)), kP.readyFileSize, kDimText);
  ImGui::EndGroup();

  // Moves back to the left edge just below the button, because the cursor was last left under the
  // ready text group, whose height differs from the button's.
  ImGui::SetCursorScreenPos(ImVec2(p.x, p.y + kP.playH * s));
  gap(kP.keyGap);
  const ImVec2 q = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The key cap is painted straight into the draw list: a filled rounded rectangle, an outline one
  // scale unit thick, and "F2" inset by keyTextX/keyTextY. None of this moves the layout cursor,
  // so the hint is placed by hand next. ImGui's current font is used when uiFont is not set.
  const ImVec2 capEnd(q.x + kP.keyW * s, q.y + kP.keyH * s);
  dl->AddRectFilled(q, capEnd, packColourByte(kDeepBlue, 0x6E), kP.keyRounding * s);
  dl->AddRect(q, capEnd, packColour(kAccentBlue, 0.6f), kP.keyRounding * s, 0, s);
  dl->AddText(uiFont ? uiFont : ImGui::GetFont(), textPx(kP.keyFont),
              ImVec2(q.x + kP.keyTextX * s, q.y + kP.keyTextY * s), packColour(kAccentBlue, 1), "F2");
  // keyHintX (50) clears the cap's width (38), leaving 12 units before the hint text.
  ImGui::SetCursorScreenPos(ImVec2(q.x + kP.keyHintX * s, q.y + kP.keyHintY * s));
  styledText(tr("In the game, F2 opens the settings: controls, video and cheats.",
                "En jeu, F2 ouvre les réglages : commandes, vidéo et astuces."),
             kP.keyHintSize, kSoftText);
  discCheckOutcome(app, W);
  statusLine(app);

  // The rebuild offer is hidden while a build runs, so it is not offered again while one is
  // running.
  if (needsRebuild(app) && !app.building) {
    gap(kP.sectionGap);
    // With no release version known, the title names no version.
    const std::string title =
        app.releaseVersion.empty()
            ? trs("New code is installed.", "Un nouveau code est installé.")
            : (uiFrench ? "La version " + app.releaseVersion + " est installée."
                        : "Version " + app.releaseVersion + " is installed.");
    notice(title,
           tr("Rebuild the game to play it: only what changed is built again. Your saves and settings are kept.",
              "Reconstruisez le jeu pour y jouer : seul ce qui a changé est refait. Vos sauvegardes et réglages sont "
              "conservés."),
           kAmber, W);
    gap(kP.afterNotice);
    const bool blocked = preflightNotices(app, W);
    if (button(tr("Rebuild now", "Reconstruire maintenant"), ImVec2(0, kP.rowH * s), Primary,
               canStart(app, Activity::Build) && !blocked, kP.rowFont))
      app.startBuild();
    // The "What's new" button appears only when there is text to show; a click only sets
    // whatsNewOpen.
    if (!app.whatsNewText.empty()) {
      ImGui::SameLine(0, kP.rowGap * s);
      if (button(tr("What's new", "Nouveautés"), ImVec2(0, kP.rowH * s), Secondary, true, kP.rowFont))
        app.whatsNewOpen = true;
    }
  }
}

// Shows which update stage runs, with a progress bar and, only while downloading, a Stop button.
// The byte counts are read through load(), so they can be written elsewhere while this frame
// draws.
void updateProgress(App& app, float W) {
  const float s = uiScale;
  gap(kP.sectionGap);
  const std::string title =
      std::string(tr("Updating to version ", "Mise à jour vers la version ")) + app.updateVersion + "…";
  std::string body;
  // Both counts are bytes, shown in decimal megabytes. For example, 52000000 of 130000000 reads
  // "Downloading: 52 of 130 MB." and fills the bar to 0.4.
  const double done = double(app.updateBytesDone.load()), total = double(app.updateBytesTotal.load());
  if (app.updateStage == Downloading) {
    char text[128];
    std::snprintf(text, sizeof text, tr("Downloading: %.0f of %.0f MB.", "Téléchargement : %.0f sur %.0f Mo."),
                  done / 1000000.0, total / 1000000.0);
    body = text;
  } else if (app.updateStep == "verify") {
    body = tr("Checking the download.", "Vérification du téléchargement.");
  } else if (app.updateStep == "extract") {
    body = tr("Unpacking.", "Décompression.");
  } else if (app.updateStep == "install") {
    body = tr("Installing.", "Installation.");
  } else {
    body = tr("Finishing.", "Finalisation.");
  }
  notice(title, body, kAmber, W);
  gap(kP.afterNotice);
  // A total of zero gives an empty bar instead of dividing by zero.
  progressBar(total > 0 ? float(done / total) : 0.0f, ImVec2(W, kP.barH * s), app.uptime);
  if (app.updateStage == Downloading) {
    gap(kP.afterNotice);
    // The stage is tested again when the click is handled, so the cancel flag is set only if
    // downloading is still the stage at that moment.
    if (button(tr("Stop###stopdownload", "Arrêter###stopdownload"), ImVec2(0, kP.rowH * s), Secondary, true,
               kP.rowFont) &&
        app.updateStage == Downloading)
      app.cancelUpdate.store(true);
  }
}

// Chooses one of four outcomes, in this order. While an update downloads, installs or restarts, it
// shows progress. When a rebuild is still owed, it shows only the failure notice, and likewise
// when no newer version is on offer. Otherwise it shows the offer itself, with its own failure
// wording.
void updateSection(App& app, float W, bool pending) {
  const float s = uiScale;
  // While a build is pending, the rebuild question does not arise, so pending turns it off.
  const bool rebuildFirst = !pending && needsRebuild(app);
  if (app.updateStage == Downloading || app.updateStage == Installing || app.updateStage == Restarting) {
    updateProgress(app, W);
    return;
  }
  // While a rebuild of the installed version is owed and no build runs, a newer version is not
  // offered yet, though a past failure is still reported.
  if (rebuildFirst && !app.building) {
    updateFailureNotice(app, W);
    return;
  }
  int state;
  std::string latest, tag, page;
  {
    std::lock_guard lock(app.updateCheck->mutex);
    state = app.updateCheck->state;
    latest = app.updateCheck->latestVersion;
    tag = app.updateCheck->latestTag;
    page = app.updateCheck->releasePage;
  }
  // A check that has not found an update, or found the version already installed, offers nothing.
  if (state != UpdateAvailable || latest == app.releaseVersion) {
    updateFailureNotice(app, W);
    return;
  }
  gap(kP.sectionGap);
  // After a failed update, this same notice turns red, says why through updateWords, and its
  // button reads "Try again". updateFailureNotice is not called on this path, so the failure is
  // not shown twice.
  const bool failed = app.updateStage == UpdateStageFailed;
  notice(uiFrench ? "La version " + latest + " est disponible." : "Version " + latest + " is available.",
         failed ? updateWords(app.updateNote)
                : trs("Update downloads and installs it here, then the launcher restarts and Rebuild prepares the game "
                      "again (only what changed). Your saves and settings stay.",
                      "Mettre à jour la télécharge et l'installe ici, puis le lanceur redémarre et Reconstruire "
                      "prépare à nouveau le jeu (seulement ce qui a changé). Vos sauvegardes et réglages restent."),
         failed ? kRed : kAccentBlue, W);
  gap(kP.afterNotice);
  if (button(failed ? tr("Try again###update", "Réessayer###update") : tr("Update###update", "Mettre à jour###update"),
             ImVec2(0, kP.rowH * s), Primary, canStart(app, Activity::Update), kP.rowFont))
    app.startUpdate(tag, latest);
  ImGui::SameLine(0, kP.rowGap * s);
  // Opens the release page the check found, whatever the update stage.
  if (button(tr("Open the release page", "Ouvrir la page de la version"), ImVec2(0, kP.rowH * s), Secondary, true,
             kP.rowFont))
    plat::shellOpen(page);
}

// Reports the last game run only when it crashed, with or without a report, or failed to start;
// otherwise nothing is drawn.
void lastGameRun(App& app, float W) {
  const float s = uiScale;
  if (app.crashReport.empty() && !app.crashedWithoutReport && app.gameStartError.empty()) return;
  gap(kP.runGap);
  // The body prefers the crash report, then the start error, then the exit code. For example, a
  // crash that left no report and exited with 3 reads "exit code 3".
  const std::string body = !app.crashReport.empty()      ? app.crashReport
                           : !app.gameStartError.empty() ? app.gameStartError
                                                         : "exit code " + std::to_string(app.gameExitCode);
  notice(app.gameStartError.empty() ? tr("The game closed unexpectedly.", "Le jeu s'est fermé de façon inattendue.")
                                    : tr("The game could not start.", "Le jeu n'a pas pu démarrer."),
         body, kRed, W);
  gap(kP.runAfterNotice);
  // The crash report button, and the SameLine after it, are added only when there is a report;
  // otherwise Open log starts the row.
  if (!app.crashReport.empty()) {
    if (button(tr("Open crash report", "Ouvrir le rapport de plantage"), ImVec2(0, kP.rowH * s), Danger, true,
               kP.rowFont))
      plat::shellOpen(app.crashReport);
    ImGui::SameLine(0, kP.rowGap * s);
  }
  if (button(tr("Open log", "Ouvrir le journal"), ImVec2(0, kP.rowH * s), Secondary, true, kP.rowFont))
    plat::shellOpen(app.logsDir);
}

}  // namespace

void digestPlayTab(Digest& d, App& app) {
  d.add(app.disk.discPresent);
  d.add(lowSpaceText(app));  // as shown: free space moves all the time, the tenths shown rarely
  d.add(app.disk.gameFiles);
}

// Both a failed stage and a note are needed; a note of kind None draws nothing. Without a known
// target version, the title names none.
void updateFailureNotice(App& app, float W) {
  if (app.updateStage != UpdateStageFailed || app.updateNote.kind == UpdateNoteKind::None) return;
  gap(kP.sectionGap);
  notice(app.updateVersion.empty() ? trs("The update failed.", "La mise à jour a échoué.")
                                   : (uiFrench ? "La mise à jour vers la version " + app.updateVersion + " a échoué."
                                               : "The update to version " + app.updateVersion + " failed."),
         updateWords(app.updateNote), kRed, W);
}

// Cuts after the last slash or backslash, so both separators work: "C:\games\disc.iso" and
// "/home/a/disc.iso" both give "disc.iso". A path with neither comes back whole, and one ending in
// a separator gives an empty string.
std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Picks advice by matching English phrases in the failure message. The full-drive test comes
// first, so a "verify" failure whose message says "No space" gets the drive advice. Anything
// unmatched gets the generic retry advice.
std::string stoppedAdvice(const std::string& failedStep, const std::string& message) {
  if (message.find("free space") != std::string::npos || message.find("No space") != std::string::npos)
    return tr("The drive is full. Free some space and try again.", "Le disque est plein. Libérez de la place et réessayez.");
  if (failedStep == "verify" && message.find("does not exist") != std::string::npos)
    return tr("The disc image is no longer where it was. Select it again.",
              "L'image disque n'est plus à son emplacement. Choisissez-la à nouveau.");
  return tr("Try again. If it stops at the same place, copy the details and send them to us.",
            "Réessayez. Si cela s'arrête au même endroit, copiez les détails et envoyez-les nous.");
}

// The update section and the last run are drawn below whichever branch applies.
void drawPlayTab(App& app, float W) {
  const bool pending = app.settings.buildPending;
  if (!gamePrepared(app)) notBuiltBranch(app, W, pending);
  else builtBranch(app, W);
  updateSection(app, W, pending);
  lastGameRun(app, W);
}

// Shown after a build stops on a failure. It draws the failed step, the advice over the failure
// words and the diagnosed cause. Below them comes one row with the retry, log, copy and
// disc-change buttons.
void drawPreparingStoppedView(App& app, float W) {
  const float s = uiScale;
  heading(tr("Preparing stopped", "La préparation s'est arrêtée"), kRed);
  gap(kP.stoppedGap);
  styledText(trs("At: ", "Étape : ") + stepLabel(app.progress.failedStep), kP.atSize, kSoftText);
  gap(kP.atGap);
  const std::string failure = buildFailureWords(app.progress);
  notice(stoppedAdvice(app.progress.failedStep, failure), failure, kRed, W);
  failureCauseNotice(app.diagnosis.buildCause, W);
  gap(kP.adviceGap);
  const ImVec2 row(0, kP.stoppedRowH * s);
  // Retrying is disabled while blockingFinding reports a finding, even when canStart would allow a
  // build.
  if (button(tr("Try again###retry", "Réessayer###retry"), row, Primary,
             canStart(app, Activity::Build) && !blockingFinding(app), kP.rowFont))
    app.startBuild();
  defaultButton();
  ImGui::SameLine(0, kP.rowGap * s);
  // Opens the failed step's own log when that file exists, and otherwise the folder of build logs.
  if (button(tr("Open log", "Ouvrir le journal"), row, Secondary, true, kP.rowFont)) {
    const std::string log = app.failedStepLog();
    plat::shellOpen(plat::pathExists(log) ? log : app.buildLogsDir);
  }
  ImGui::SameLine(0, kP.rowGap * s);
  // For copiedSeconds (2) after a click, the label reads "Copied". The shared ###copy ID keeps it
  // the same button while the label changes.
  const bool copied = app.uptime - lastCopyTime < kP.copiedSeconds;
  if (copied) markTimedElement();  // the label goes back by itself
  if (button(copied ? tr("Copied###copy", "Copié###copy") : tr("Copy details###copy", "Copier les détails###copy"), row,
             Secondary, true, kP.rowFont)) {
    ImGui::SetClipboardText(app.buildErrorReport().c_str());
    lastCopyTime = app.uptime;
  }
  ImGui::SameLine(0, kP.rowGap * s);
  if (button(tr("Change disc image", "Changer d'image disque"), row, Secondary, canStart(app, Activity::DiscCheck),
             kP.rowFont))
    app.chooseDiscImage();
  discCheckOutcome(app, W);
}

// Drawn only while a file window is awaited. Cancel calls stopWaitingForFileDialog.
void fileDialogWait(App& app, float W) {
  if (!app.fileDialog) return;
  gap(kP.reasonGap);
  notice(tr("Waiting for the file window. If it did not open, cancel: the launcher then shows its own list of your "
            "files.",
            "En attente de la fenêtre de fichiers. Si elle ne s'est pas ouverte, annulez : le lanceur affiche alors "
            "sa propre liste de vos fichiers."),
         "", kAmber, W);
  gap(kP.afterNotice);
  if (button(tr("Cancel###dialog-cancel", "Annuler###dialog-cancel"), ImVec2(0, kP.rowH * uiScale), Secondary, true,
             kP.rowFont))
    app.stopWaitingForFileDialog();
  defaultButton();
}

// Shown only in the tab recorded in discCheckTab, so a check's outcome appears just in the tab it
// belongs to, even though more than one view calls this.
void discCheckOutcome(App& app, float W) {
  if (app.discCheckTab != app.currentTab) return;
  fileDialogWait(app, W);
  if (app.discChecking)
    styledText(trs("Checking the disc…", "Vérification du disque…") + "  ·  " + fileNameOf(app.discCheckImage),
               kP.checkingSize, kSoftText);
  // A rejection shows its words over the check's output, then the diagnosed disc cause.
  if (app.discRejection != DiscRejection::None) {
    gap(kP.reasonGap);
    notice(rejectionWords(app.discRejection), app.discCheckOutput, kRed, W);
    failureCauseNotice(app.diagnosis.discCause, W);
  }
}
