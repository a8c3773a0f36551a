// The file check's rows, drawn from what the check found, in the language of the moment.
#include "ui/repair_views.h"

#include <imgui.h>

#include "app/activity.h"
#include "app/app.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"
#include "ui/words.h"

namespace {

// The rows' measures at scale 1.
struct RepairMeasures {
  // Sizes at scale 1: listIndent is multiplied by uiScale here, while listGap and listSize go
  // unscaled to gap and styledText.
  float listGap = 6, listSize = 16, listIndent = 16;
  int listedAtMost = 6;  // damaged files named; the rest are counted
};
constexpr RepairMeasures kR;

// Picks the text under the check button from the check's stage; Idle, and any stage the switch
// does not list, fall through to the plain explanation after it.
std::string checkLine(const App& app) {
  const RepairState& r = app.repair;
  switch (r.stage) {
    case FileCheckStage::Checking:
      return trs("Checking the launcher's files…", "Vérification des fichiers du lanceur…");
    case FileCheckStage::Done:
      // The finished check is worded by fileCheckWords from its result, whether or not anything
      // was found.
      return fileCheckWords(r.result);
    case FileCheckStage::Failed:
      // The check's own error text follows the translated prefix unchanged.
      return trs("The files cannot be checked: ", "Les fichiers ne peuvent pas être vérifiés : ") + r.error;
    case FileCheckStage::Idle:
      break;
  }
  return trs("Compares them with the list this release came with.",
             "Les compare à la liste livrée avec cette version.");
}

// The damaged files by name, the first few of them.
void damagedList(const FileCheck& result) {
  const float s = uiScale;
  int shown = 0;
  // shown counts every file passed in, drawn or not, so after both loops it holds the total; only
  // the first listedAtMost are drawn, missing files before changed ones.
  auto line = [&](const char* en, const char* fr, const std::string& path) {
    if (shown++ >= kR.listedAtMost) return;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kR.listIndent * s);
    styledText(trs(en, fr) + path, kR.listSize, kSoftText);
  };
  for (const std::string& path : result.missing) line("Missing: ", "Manquant : ", path);
  for (const std::string& path : result.changed) line("Changed: ", "Modifié : ", path);
  // Example: 4 missing and 5 changed give shown = 9; the 4 missing and 2 changed files are named,
  // then "and 3 more". With exactly 6 files no summary line appears.
  if (shown > kR.listedAtMost) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + kR.listIndent * s);
    styledText(trs("and ", "et ") + std::to_string(shown - kR.listedAtMost) + trs(" more", " de plus"), kR.listSize,
               kSoftText);
  }
}

// What the repair does, or how far it got.
std::string repairLine(const App& app) {
  // The progress wording applies only while the running update is a repair; any other update, or
  // none, shows the description below.
  if (app.updateKind == UpdateKind::Repair) {
    if (app.updateStage == Downloading)
      return trs("Downloading this version again…", "Nouveau téléchargement de cette version…");
    if (app.updateStage == Installing || app.updateStage == Restarting)
      return trs("Putting the files back…", "Remise en place des fichiers…");
    // A failed repair shows the update's own note, worded by updateWords.
    if (app.updateStage == UpdateStageFailed) return updateWords(app.updateNote);
  }
  return trs(
      "Downloads this version again and puts back what is missing or changed. Your saves and the prepared "
      "game stay as they are.",
      "Télécharge de nouveau cette version et remet ce qui manque ou a changé. Vos sauvegardes et le jeu "
      "préparé restent tels quels.");
}

}  // namespace

void fileCheckRows(App& app, const ActionRowLayout& row) {
  RepairState& r = app.repair;
  // The button is enabled only when canStart allows a file check; the row's text then follows the
  // check's stage through checkLine.
  if (actionRow(row, tr("Check the launcher's files", "Vérifier les fichiers du lanceur"), checkLine(app),
                canStart(app, Activity::FileCheck)))
    startFileCheck(app);
  // Nothing below is drawn unless the result reports missing or changed files.
  if (!filesDamaged(r)) return;
  gap(kR.listGap);
  damagedList(r.result);
  gap(kR.listGap);
  if (!app.selfUpdate) return;  // the system's packages put them back
  // Repair is gated on the update activity rather than the file check, since it downloads and
  // installs this version again.
  if (actionRow(row, tr("Repair", "Réparer"), repairLine(app), canStart(app, Activity::Update))) startRepair(app);
}
