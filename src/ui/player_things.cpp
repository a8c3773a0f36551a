// The save backup and Steam rows of the Maintenance tab, the restore list,
// and the words for their outcomes.
#include "ui/player_things.h"

#include <imgui.h>

#include <cstdio>

#include "app/activity.h"
#include "app/app.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"

namespace {

// The restore list's measures at scale 1.
struct PlayerMeasures {
  float outcomeSize = 16, outcomeGap = 2;
  float listWidth = 760, listTextSize = 17, lineHeight = 44, lineFont = 17, lineGap = 6;
  float closeW = 160, closeH = 44, closeFont = 20;
};
constexpr PlayerMeasures kPT;

// Kinds counted as failures draw their outcome line in red; every other kind is green.
// RestoreRefused counts as a failure.
bool failed(const SavesOutcome& o) {
  return o.kind == SavesOutcomeKind::BackupFailed || o.kind == SavesOutcomeKind::RestoreRefused ||
         o.kind == SavesOutcomeKind::RestoreDamaged || o.kind == SavesOutcomeKind::RestoreFailed;
}

bool failed(const SteamOutcome& o) {
  return o.kind == SteamOutcomeKind::SteamRunning || o.kind == SteamOutcomeKind::Damaged ||
         o.kind == SteamOutcomeKind::Failed || o.kind == SteamOutcomeKind::NoAccount;
}

// Uses decimal units: below 1000000 bytes, whole kilobytes; otherwise megabytes with one decimal.
// For example, 512300 gives "512 KB" and 2345678 gives "2.3 MB".
std::string sizeText(uint64_t bytes) {
  char text[32];
  if (bytes < 1000 * 1000) std::snprintf(text, sizeof text, "%.0f %s", double(bytes) / 1000.0, tr("KB", "Ko"));
  else std::snprintf(text, sizeof text, "%.1f %s", double(bytes) / 1e6, tr("MB", "Mo"));
  return text;
}

// OnRequest, and any reason not listed, reads "on request".
std::string reasonText(BackupReason reason) {
  switch (reason) {
    case BackupReason::BeforeUpdate:
      return trs("before an update", "avant une mise à jour");
    case BackupReason::BeforeFirstRun:
      return trs("before the first game of a new build", "avant la première partie d'une nouvelle version");
    case BackupReason::BeforeRestore:
      return trs("before a restore", "avant une restauration");
    case BackupReason::OnRequest:
      break;
  }
  return trs("on request", "à la demande");
}

// The plural is used only above one, so 0 and 1 both take the singular.
std::string accountsText(int n) {
  if (uiFrench) return std::to_string(n) + (n > 1 ? " comptes" : " compte");
  return std::to_string(n) + (n > 1 ? " accounts" : " account");
}

// Empty text draws nothing, not even the gap, so a None outcome takes no space.
void outcomeLine(const std::string& text, bool isFailure) {
  if (text.empty()) return;
  gap(kPT.outcomeGap);
  styledParagraph(text, kPT.outcomeSize, isFailure ? kRed : kGreen, 1);
}

// Reloads the list and marks it current. Code that changes the backups clears listKnown, so the
// next draw reloads.
void refreshList(App& app) {
  app.saves.listed = listBackups(app.userDir);
  app.saves.listKnown = true;
}

// The list of backups, each a button that puts it back.
void restoreList(App& app) {
  const float s = uiScale;
  // chooserOpen is a one-shot request set by the restore row. It is consumed here: the list is
  // reloaded and the popup opened once, then the flag is cleared so OpenPopup is not repeated each
  // frame.
  if (app.saves.chooserOpen) {
    refreshList(app);
    ImGui::OpenPopup("##restore");
    app.saves.chooserOpen = false;
  }
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The popup is centred on the main viewport every frame. The width is fixed, while height 0 with
  // AlwaysAutoResize lets the rows set it.
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x / 2, vp->Pos.y + vp->Size.y / 2), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(kPT.listWidth * s, 0));
  // This runs every frame; with the popup closed it returns at once.
  if (!ImGui::BeginPopupModal("##restore", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize))
    return;
  heading(tr("Restore a backup", "Restaurer une copie"), kText);
  styledParagraph(tr("The saves in use now are backed up first, so this can be undone.",
                     "Les sauvegardes actuelles sont d'abord copiées : on peut revenir en arrière."),
                  kPT.listTextSize, kSoftText, 1);
  gap(kPT.lineGap);
  // Checked once per frame and applied to every row, so all rows are enabled or disabled together.
  const bool allowed = canStart(app, Activity::SaveRestore);
  for (size_t i = 0; i < app.saves.listed.size(); i++) {
    const BackupInfo& b = app.saves.listed[i];
    // The "##backup" index suffix gives each button its own ID, even when two backups read the
    // same.
    const std::string label = backupLine(b) + "##backup" + std::to_string(i);
    if (button(label.c_str(), ImVec2(ImGui::GetContentRegionAvail().x, kPT.lineHeight * s), Secondary, allowed,
               kPT.lineFont)) {
      // The outcome goes to saves.last for the outcome line. The list is marked stale, so the next
      // draw reloads it.
      app.saves.last = restoreBackup(app, b.path);
      app.saves.listKnown = false;
      ImGui::CloseCurrentPopup();
    }
  }
  if (!allowed)
    outcomeLine(savesOutcomeText({SavesOutcomeKind::RestoreRefused, BackupReason::OnRequest, {}, {}, {}}), true);
  gap(kPT.lineGap);
  if (button(tr("Close", "Fermer"), ImVec2(kPT.closeW * s, kPT.closeH * s), Primary, true, kPT.closeFont))
    ImGui::CloseCurrentPopup();
  defaultButton();
  ImGui::EndPopup();
}

}  // namespace

// Reads as date, time, "version" and the version, size, then reason, separated by middle dots;
// sizeText and reasonText supply the last two in the current language.
std::string backupLine(const BackupInfo& b) {
  return b.date + "  " + b.time + "  ·  " + trs("version ", "version ") + b.version + "  ·  " + sizeText(b.size) +
         "  ·  " + reasonText(b.reason);
}

// Names the file without its folder; failure kinds append o.detail as given.
std::string savesOutcomeText(const SavesOutcome& o) {
  const std::string name = fileNameOf(o.file);
  switch (o.kind) {
    case SavesOutcomeKind::None:
      return {};
    case SavesOutcomeKind::BackedUp:
      return (uiFrench ? "Sauvegardes copiées dans " : "Saves backed up into ") + name + ".";
    case SavesOutcomeKind::Unchanged:
      return (uiFrench ? "Rien n'a changé depuis la dernière copie (" : "Nothing changed since the last backup (") +
             name + ").";
    case SavesOutcomeKind::NothingToBackUp:
      return trs("There are no saves to back up yet.", "Il n'y a pas encore de sauvegardes à copier.");
    case SavesOutcomeKind::BackupFailed:
      return (uiFrench ? "Les sauvegardes n'ont pas pu être copiées : " : "The saves could not be backed up: ") +
             o.detail + ".";
    case SavesOutcomeKind::Restored: {
      std::string text = (uiFrench ? "Copie restaurée : " : "Backup restored: ") + name + ".";
      // A restore says where the replaced saves went only when previous is set.
      if (!o.previous.empty())
        text += (uiFrench ? " Les sauvegardes remplacées sont dans " : " The saves it replaced are in ") +
                fileNameOf(o.previous) + ".";
      return text;
    }
    case SavesOutcomeKind::RestoreRefused:
      return trs("A backup cannot be restored while the game, a preparation or an update runs.",
                 "Impossible de restaurer une copie pendant que le jeu, une préparation ou une mise à jour tourne.");
    case SavesOutcomeKind::RestoreDamaged:
      return (uiFrench ? "Cette copie est endommagée : rien n'a été restauré ni changé (" + o.detail + ")."
                       : "This backup is damaged: nothing was restored or changed (" + o.detail + ").");
    case SavesOutcomeKind::RestoreFailed:
      return (uiFrench ? "La copie n'a pas pu être restaurée ; les sauvegardes sont inchangées : "
                       : "The backup could not be restored; the saves are as they were: ") +
             o.detail + ".";
  }
  // Reached only for a kind not handled above, which gives no text.
  return {};
}

// Unlike the saves words, Damaged and Failed show o.file whole rather than cut to its name.
std::string steamOutcomeText(const SteamOutcome& o) {
  switch (o.kind) {
    case SteamOutcomeKind::None:
      return {};
    case SteamOutcomeKind::Added:
      // The account count goes through accountsText, for example "(2 accounts)".
      return uiFrench ? "Emberfall est dans la bibliothèque Steam (" + accountsText(o.accounts) +
                            "), avec ses images. Steam l'affichera à son prochain démarrage."
                      : "Emberfall is in Steam's library (" + accountsText(o.accounts) +
                            "), with its pictures. Steam shows it the next time it starts.";
    case SteamOutcomeKind::AlreadyThere:
      return trs("Emberfall was already in Steam's library; its pictures were drawn again.",
                 "Emberfall était déjà dans la bibliothèque Steam ; ses images ont été redessinées.");
    case SteamOutcomeKind::Removed:
      return uiFrench ? "Emberfall a été retiré de la bibliothèque Steam (" + accountsText(o.accounts) + ")."
                      : "Emberfall was taken out of Steam's library (" + accountsText(o.accounts) + ").";
    case SteamOutcomeKind::NotThere:
      return trs("Emberfall is not in Steam's library.", "Emberfall n'est pas dans la bibliothèque Steam.");
    case SteamOutcomeKind::NoSteam:
      return trs("Steam is not installed on this computer.", "Steam n'est pas installé sur cet ordinateur.");
    case SteamOutcomeKind::NoAccount:
      return trs("Steam has no account on this computer yet: sign in to Steam once, then try again.",
                 "Steam n'a encore aucun compte sur cet ordinateur : connectez-vous une fois à Steam, puis réessayez.");
    case SteamOutcomeKind::SteamRunning:
      return trs("Close Steam first: it would overwrite the change.",
                 "Fermez d'abord Steam : il écraserait la modification.");
    case SteamOutcomeKind::Damaged:
      return uiFrench ? o.file + " est endommagé ; rien n'a été modifié (" + o.detail + ")."
                      : o.file + " is damaged; nothing was changed (" + o.detail + ").";
    case SteamOutcomeKind::Failed:
      return uiFrench ? "Les fichiers de Steam n'ont pas pu être modifiés : " + o.file + " : " + o.detail + "."
                      : "Steam's files could not be changed: " + o.file + ": " + o.detail + ".";
  }
  return {};
}

// Draws the back-up and restore rows and the last saves outcome, then the restore popup. The popup
// comes after the rows, so a click on the restore row opens it in the same frame.
void drawSavesRows(App& app, const ActionRowLayout& row) {
  // Loads the backup list on the first draw and after anything has marked it stale.
  if (!app.saves.listKnown) refreshList(app);
  std::string error;
  if (actionRow(row, tr("Back up saves now", "Copier les sauvegardes"),
                tr("The memory cards and video settings, zipped into backups in the saves folder; the newest ten "
                   "are kept.",
                   "Les cartes mémoire et les réglages vidéo, dans un zip du dossier backups des sauvegardes ; les "
                   "dix plus récents sont gardés."),
                true)) {
    backupSaves(app, BackupReason::OnRequest, error);
    // Marks the list stale, so the next draw reloads it and the new backup shows up.
    app.saves.listKnown = false;
  }
  const size_t n = app.saves.listed.size();
  // front() is read as the newest backup, so this relies on the list being ordered newest first. n
  // == 0 is handled before front() is touched.
  const std::string description =
      n == 0 ? trs("No backup yet.", "Aucune copie pour l'instant.")
             : (uiFrench ? std::to_string(n) + (n > 1 ? " copies, la plus récente du " : " copie, du ")
                         : std::to_string(n) + (n > 1 ? " backups, the newest from " : " backup, from ")) +
                   app.saves.listed.front().date + " " + app.saves.listed.front().time + ".";
  // Disabled when there is no backup or a restore can't start now. A click only sets chooserOpen,
  // which restoreList below acts on.
  if (actionRow(row, tr("Restore a backup…", "Restaurer une copie…"), description,
                n > 0 && canStart(app, Activity::SaveRestore)))
    app.saves.chooserOpen = true;
  outcomeLine(savesOutcomeText(app.saves.last), failed(app.saves.last));
  restoreList(app);
}

void drawSteamRows(App& app, const ActionRowLayout& row) {
  // Steam's presence is looked up once, on the first draw, and then cached while lookedFor stays
  // set.
  if (!app.steam.lookedFor) {
    app.steam.installed = steamInstalled();
    app.steam.lookedFor = true;
  }
  // Without Steam, both rows are disabled and show these words in place of their descriptions.
  const std::string noSteam = steamOutcomeText({SteamOutcomeKind::NoSteam, 0, {}, {}});
  if (actionRow(row, tr("Add to Steam", "Ajouter à Steam"),
                app.steam.installed
                    ? trs("Puts Emberfall in Steam's library with its pictures, for every Steam account here: "
                          "Game Mode shows it too.",
                          "Met Emberfall dans la bibliothèque Steam avec ses images, pour chaque compte Steam de cet "
                          "ordinateur : le mode Jeu l'affiche aussi.")
                    : noSteam,
                app.steam.installed))
    addToSteam(app);
  if (actionRow(row, tr("Remove from Steam", "Retirer de Steam"),
                app.steam.installed ? trs("Takes the shortcut and its pictures out of Steam again.",
                                          "Retire de Steam le raccourci et ses images.")
                                    : noSteam,
                app.steam.installed))
    removeFromSteam(app);
  outcomeLine(steamOutcomeText(app.steam.last), failed(app.steam.last));
}
