// Preflight findings, likely causes and the stall notice, drawn from the kinds
// and facts the App keeps, in the language of the moment.
#include "ui/diagnose_views.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "app/app.h"
#include "app/headless.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"
#include "ui/words.h"

namespace {

// The notices' measures at scale 1.
struct DiagnoseMeasures {
  // Lengths here are multiplied by uiScale where they set a width, height or spacing; the values
  // passed to gap and the font sizes are passed as written.
  float findingGap = 6, dismissW = 120, dismissGap = 10, dismissH = 40, dismissFont = 17, afterFindings = 4;
  float causeGap = 8, stallGap = 8, stallRowH = 44, stallFont = 17, liveLogW = 240;
  float listGap = 6, listTitleSize = 17, listSize = 16, listIndent = 16, listRowH = 44, listFont = 18, listRowGap = 12;
};
constexpr DiagnoseMeasures kD;

void findingNotice(App& app, const PreflightFinding& f, float W) {
  const float s = uiScale;
  const std::string text = preflightWords(f);
  // A blocking finding spans the full width with no Dismiss; a warning's notice is narrowed by the
  // button and its gap, so both fit within W on one line.
  if (f.blocks) {
    notice(text, "", kRed, W);
  } else {
    notice(text, "", kAmber, W - (kD.dismissW + kD.dismissGap) * s);
    ImGui::SameLine(0, kD.dismissGap * s);
    // The part after ### is the ImGui id, so each finding's button has its own id that stays the
    // same in both languages.
    const std::string label = trs("Dismiss", "Ignorer") + "###dismiss-" + preflightIdName(f.id);
    if (button(label.c_str(), ImVec2(kD.dismissW * s, kD.dismissH * s), Secondary, true, kD.dismissFont))
      dismissFinding(app, f.id);
  }
  gap(kD.findingGap);
}

}  // namespace

bool preflightNotices(App& app, float W) {
  bool blocked = false;
  const std::vector<PreflightFinding> shown = shownFindings(app);
  for (const PreflightFinding& f : shown) {
    findingNotice(app, f, W);
    // Every shown finding is drawn; blocking ones do not stop the loop.
    blocked = blocked || f.blocks;
  }
  if (!shown.empty()) gap(kD.afterFindings);
  return blocked;
}

void pathLengthNotice(App& app, float W) {
  // Reads the preflight's findings directly rather than shownFindings, and draws only the
  // PathTooLong one.
  for (const PreflightFinding& f : app.diagnosis.preflight.findings)
    if (f.id == PreflightId::PathTooLong) findingNotice(app, f, W);
}

void failureCauseNotice(FailureCause cause, float W) {
  if (cause == FailureCause::None) return;
  gap(kD.causeGap);
  notice(likelyCauseLine(cause), "", kAmber, W);
}

void stallNotice(App& app, float W) {
  if (!app.diagnosis.stall.stalled) return;
  const float s = uiScale;
  // Beside the notice, as a warning's Dismiss is: the view is already tall.
  notice(stallWords(silentSeconds(app.diagnosis.stall, plat::nowSeconds())), "", kAmber,
         W - (kD.liveLogW + kD.dismissGap) * s);
  ImGui::SameLine(0, kD.dismissGap * s);
  const int running = app.progress.runningStep();
  // The running step's own log file, or the logs folder when no step is running.
  const std::string log = running >= 0
                              ? plat::joinPath(app.buildLogsDir, app.progress.steps[size_t(running)].key + ".log")
                              : app.buildLogsDir;
  if (button(tr("Open the live log###livelog", "Ouvrir le journal en direct###livelog"),
             ImVec2(kD.liveLogW * s, kD.stallRowH * s), Secondary, true, kD.stallFont))
    plat::shellOpen(plat::pathExists(log) ? log : app.buildLogsDir);  // asked once, on the press
  gap(kD.stallGap);
}

namespace {

std::string sizeText(uint64_t bytes) {
  char text[32];
  // Decimal units: 1,234,567 bytes gives "1.2 MB".
  if (bytes >= 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1e6);
    return text + trs(" MB", " Mo");
  }
  // Below a million, kilobytes are rounded up: 1,001 bytes gives "2 kB", 999,999 gives "1000 kB"
  // and 0 gives "0 kB".
  std::snprintf(text, sizeof text, "%.0f", std::ceil(double(bytes) / 1e3));
  return text + trs(" kB", " ko");
}

}  // namespace

void problemReportRow(App& app, const ActionRowLayout& row, float W) {
  const float s = uiScale;
  Diagnosis::ReportDraft& draft = app.diagnosis.report;
  // The row's button is enabled only while no draft is open; a press clears any earlier saved path
  // or error and collects the members.
  if (actionRow(row, tr("Make a problem report", "Faire un rapport de problème"),
                tr("One zip with the settings, logs and this computer's description, to send when asked. "
                   "Nothing is sent by the launcher.",
                   "Un zip avec les réglages, les journaux et la description de cet ordinateur, à envoyer si on vous "
                   "le demande. Le lanceur n'envoie rien."),
                !draft.open)) {
    draft = {};
    draft.open = true;
    draft.members = collectProblemReport(app, statusJsonLine(app));
  }
  // No draft and no earlier result: only the row shows.
  if (!draft.open && draft.savedPath.empty() && draft.error.empty()) return;
  gap(kD.listGap);
  // After Save the draft is closed and shows either its error or its saved path until the row is
  // pressed again.
  if (!draft.open) {
    if (!draft.error.empty())
      notice(tr("The report was not saved.", "Le rapport n'a pas été enregistré."), draft.error, kRed, W);
    else notice(tr("The report is saved:", "Le rapport est enregistré :"), draft.savedPath, kGreen, W);
    return;
  }
  uint64_t total = 0;
  // The total of the members' text sizes as they go in, not the size of the zip.
  for (const ReportMember& m : draft.members) total += m.text.size();
  styledText(trs("What goes in (", "Ce qu'il contient (") + sizeText(total) +
                 trs("; your home folder and name are replaced by <home> and <user>):",
                     " ; votre dossier personnel et votre nom sont remplacés par <home> et <user>) :"),
             kD.listTitleSize, kText);
  for (const ReportMember& m : draft.members) {
    std::string line = m.name + "  ·  " + sizeText(m.text.size());
    // A member is marked as cut only when its original was more than 64 bytes longer than its
    // text.
    if (m.originalBytes > m.text.size() + 64) line += trs("  (its end only)", "  (sa fin seulement)");
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kD.listIndent * s);
    styledText(line, kD.listSize, kSoftText);
  }
  gap(kD.listGap);
  // The list replaces the row's button as what a gamepad player lands on.
  const bool save = button(tr("Save the report###savereport", "Enregistrer le rapport###savereport"),
                           ImVec2(0, kD.listRowH * s), Primary, true, kD.listFont);
  focusTarget();
  if (save) {
    const std::string folder = reportFolder(app);
    const std::string path = plat::joinPath(folder, reportFileName());
    std::string error;
    // Closed before writing, so the result is shown on the next frame whether the write succeeds
    // or fails.
    draft.open = false;
    if (writeReportZip(path, draft.members, error)) {
      draft.savedPath = path;
      plat::shellOpen(folder);
    } else {
      draft.error = error;
    }
    // The collected text is dropped after either outcome; only the path or the error stays.
    draft.members.clear();
  }
  ImGui::SameLine(0, kD.listRowGap * s);
  if (button(tr("Cancel###cancelreport", "Annuler###cancelreport"), ImVec2(0, kD.listRowH * s), Secondary, true,
             kD.listFont))
    draft = {};
}
