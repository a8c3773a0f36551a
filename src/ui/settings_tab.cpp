// The Settings tab: the window the game starts with (video.ini) and the
// launcher's own options (launcher.ini), each saved as soon as it changes.
#include <imgui.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "access/access.h"
#include "app/app.h"
#include "app/window.h"
#include "ui/focus.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"

namespace {

// The Settings tab's measures at scale 1.
struct SettingsMeasures {
  // Sizes at scale 1: widths and gaps given to ImGui are multiplied by uiScale here, the rest go
  // unscaled to gap, styledText and pill.
  float headingGap = 2, introSize = 18, introGap = 10, labelSize = 17, pillFont = 18, pillGap = 8;
  float resolutionGap = 6, comboWidth = 320, comboFont = 18, noteSize = 18, savedSize = 16;
  float launcherGap = 12, motionGap = 28, updatesGap = 6, footnoteSize = 15;
  float accessGap = 14, accessLabelGap = 2;
};
constexpr SettingsMeasures kT;

// value is the exact string stored in app.video.mode and compared with it; english and french are
// only the pill's labels.
struct ModeChoice {
  const char *english, *french, *value;
};
// The array's order sets the pills' order and their IDs mode0 to mode2; the "borderless" value is
// also tested by name when the resolution list is drawn.
constexpr ModeChoice kModes[3] = {{"Windowed", "Fenêtré", "windowed"},
                                  {"Full screen", "Plein écran", "fullscreen"},
                                  {"Borderless window", "Fenêtre sans bordure", "borderless"}};

// One row of choices the player may leave to the system: the pills of an
// AutoChoice, "Auto" first. Returns whether the choice changed.
struct AutoChoiceRow {
  // id is the fixed part of each pill's ImGui ID; the three pills append 0, 1 and 2 to it.
  const char* id;
  const char *onEnglish, *onFrench, *offEnglish, *offFrench;
};
// Only a press on a pill that is not already selected counts: pressing the current choice returns
// false and leaves choice as it is.
bool autoChoicePills(const AutoChoiceRow& row, AutoChoice& choice) {
  const struct {
    AutoChoice value;
    const char *english, *french;
  } pills[3] = {{AutoChoice::Auto, "Auto", "Auto"},
                {AutoChoice::On, row.onEnglish, row.onFrench},
                {AutoChoice::Off, row.offEnglish, row.offFrench}};
  bool changed = false;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) ImGui::SameLine(0, kT.pillGap * uiScale);
    char id[96];
    // Text after ### is the ImGui ID, so the label can change language without the pill changing
    // identity; for the speech row, Off in English gives "Off###speech2".
    std::snprintf(id, sizeof id, "%s###%s%d", tr(pills[i].english, pills[i].french), row.id, i);
    if (pill(id, choice == pills[i].value, kT.pillFont, true) && choice != pills[i].value) {
      choice = pills[i].value;
      changed = true;
    }
  }
  return changed;
}

// Why speech cannot be used, in the interface's language, with the system's
// own message after it where it gave one.
std::string speechFailureWords(const plat::SpeechError& e) {
  using F = plat::SpeechFailure;
  // what starts empty so that a failure value the switch does not list still yields a string,
  // which is then empty or just the bracketed detail.
  const char* what = "";
  switch (e.failure) {
    case F::None:
      // No failure gives an empty string.
      return {};
    case F::NoLibrary:
      what = tr("the speech service's library could not be loaded",
                "la bibliothèque du service vocal n'a pas pu être chargée");
      break;
    case F::LibraryIncomplete:
      what = tr("the speech service's library lacks a function the launcher needs",
                "il manque à la bibliothèque du service vocal une fonction dont le lanceur a besoin");
      break;
    case F::NoAnswer:
      what = tr("the speech service did not answer", "le service vocal n'a pas répondu");
      break;
    case F::NoCom:
      what = tr("COM could not start", "COM n'a pas pu démarrer");
      break;
    case F::NoVoice:
      what = tr("no speech voice is installed", "aucune voix n'est installée");
      break;
    case F::VoiceCannotSpeak:
      what = tr("the speech voice cannot speak", "la voix ne peut pas parler");
      break;
    case F::WordsRefused:
      what = tr("the speech service refused the words", "le service vocal a refusé le texte");
      break;
  }
  // Example: NoVoice with detail "x" gives "no speech voice is installed (x)"; an empty detail
  // drops the brackets.
  return e.detail.empty() ? std::string(what) : std::string(what) + " (" + e.detail + ")";
}

void drawAccessibility(App& app) {
  const float s = uiScale;
  gap(kT.accessGap);
  styledText(tr("Read the interface aloud", "Lire l'interface à voix haute"), kT.labelSize, kDimText);
  gap(kT.accessLabelGap);
  // The speech choice lives in app.settings.speech and is saved to the launcher's settings as soon
  // as it changes.
  if (autoChoicePills({"speech", "On", "Oui", "Off", "Non"}, app.settings.speech)) {
    app.access.voiceTried = false;  // a new choice tries the service again
    app.saveSettings();
  }
  // The amber reason replaces the usual hint only while speech is on and the last attempt recorded
  // a failure; otherwise the Auto explanation shows.
  if (speechOn(app) && app.access.speechError.failure != plat::SpeechFailure::None)
    styledParagraph(std::string(tr("No speech service could be used: ", "Aucun service vocal n'est utilisable : ")) +
                        speechFailureWords(app.access.speechError),
                    kT.footnoteSize, kAmber);
  else
    styledText(tr("Auto: on while a screen reader runs. F1 says where you are.",
                  "Auto : activée quand un lecteur d'écran fonctionne. F1 dit où vous en êtes."),
               kT.footnoteSize, kDimText);

  gap(kT.accessGap);
  styledText(tr("Contrast", "Contraste"), kT.labelSize, kDimText);
  gap(kT.accessLabelGap);
  // A new contrast choice is only stored and saved here.
  if (autoChoicePills({"contrast", "High", "Élevé", "Normal", "Normal"}, app.settings.contrast)) app.saveSettings();

  gap(kT.accessGap);
  styledText(tr("Text size", "Taille du texte"), kT.labelSize, kDimText);
  gap(kT.accessLabelGap);
  // One pill per entry of kTextSizes, in that array's order; the selected pill is the one equal to
  // the saved textSize.
  for (size_t i = 0; i < std::size(LauncherSettings::kTextSizes); ++i) {
    const int size = LauncherSettings::kTextSizes[i];
    if (i > 0) ImGui::SameLine(0, kT.pillGap * s);
    char id[48];
    // %% prints one percent sign: a size N gives the label "N %" and the ID "textN", distinct for
    // each size in the array.
    std::snprintf(id, sizeof id, "%d %%###text%d", size, size);
    // As with the other pills, pressing the current size does nothing, so settings are saved only
    // on a real change.
    if (pill(id, app.settings.textSize == size, kT.pillFont, true) && app.settings.textSize != size) {
      app.settings.textSize = size;
      app.saveSettings();
    }
  }
}

// uiFrench changes at once, so everything drawn after this in the same frame already uses the new
// language; the choice is stored as "fr" or "en" and written to the launcher's ini file.
void setLanguage(App& app, bool french) {
  uiFrench = french;
  app.settings.language = french ? "fr" : "en";
  app.settings.save(app.launcherIniPath);
}

}  // namespace

void saveVideoSettings(App& app) {
  // The game writes this file too (its F2 window): everything but the window's
  // mode and size is taken from what is on disk now, not from the copy read earlier.
  VideoSettings copy = videoToSave(app.video, app.videoIniPath);
  // "Game default" stays selected in the list, but the game is told the size it means.
  if (copy.width == 0) {
    copy.width = VideoSettings::defaultWidth;
    copy.height = VideoSettings::defaultHeight;
  }
  // videoSaved keeps the save's result; the tab shows its "Saved" line only while it is true, so a
  // failed write hides that line.
  app.video.videoSaved = copy.save(app.videoIniPath);
}

// The content width passed as the second parameter is not used by this tab.
void drawSettingsTab(App& app, float) {
  const float s = uiScale;
  heading(tr("Settings", "Réglages"), kText);
  gap(kT.headingGap);
  styledParagraph(tr("Controls, video and cheats are in the game: press F2 while playing. Here, the window the game "
                     "opens with.",
                     "Les commandes, la vidéo et les astuces sont dans le jeu : appuyez sur F2 en jouant. Ici, la "
                     "fenêtre avec laquelle le jeu démarre."),
                  kT.introSize, kSoftText, 1);
  gap(kT.introGap);

  bool changed = false;
  styledText(tr("Window", "Fenêtre"), kT.labelSize, kDimText);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) ImGui::SameLine(0, kT.pillGap * s);
    char id[96];
    std::snprintf(id, sizeof id, "%s###mode%d", tr(kModes[i].english, kModes[i].french), i);
    if (pill(id, app.video.mode == kModes[i].value, kT.pillFont, true)) {
      app.video.mode = kModes[i].value;
      changed = true;  // also when already selected: the file is written again
    }
    // The first mode pill, Windowed, is this tab's focus target.
    if (i == 0) focusTarget();
  }

  gap(kT.resolutionGap);
  styledText(tr("Resolution", "Résolution"), kT.labelSize, kDimText);
  // Borderless takes the monitor's size, so no list is offered and the stored width and height are
  // left as they were.
  if (app.video.mode == "borderless") {
    styledText(tr("The monitor's own size.", "La taille de l'écran."), kT.noteSize, kSoftText);
  } else {
    const std::string defaultText = tr("Game default (640 × 448)", "Par défaut (640 × 448)");
    char preview[64];
    // Width 0 is the game default choice and shows its label; any other size shows as "W × H".
    if (app.video.width == 0) std::snprintf(preview, sizeof preview, "%s", defaultText.c_str());
    else std::snprintf(preview, sizeof preview, "%d × %d", app.video.width, app.video.height);
    // The list's font falls back to the current font when uiFont is unset; PushFont also sets the
    // pixel size here, and PopFont below pairs with it whether or not the list opened.
    ImGui::PushFont(uiFont ? uiFont : ImGui::GetFont(), textPx(kT.comboFont));
    ImGui::SetNextItemWidth(kT.comboWidth * s);
    const bool listOpen = ImGui::BeginCombo("##resolution", preview);
    if (!listOpen) focusableItem();  // the focus comes back here when the list closes
    if (listOpen) {
      // Choosing the default clears both sizes to 0; saveVideoSettings then writes the default
      // size to the file in their place.
      if (ImGui::Selectable(defaultText.c_str(), app.video.width == 0)) {
        app.video.width = app.video.height = 0;
        changed = true;
      }
      // The offered sizes come from VideoSettings for the current desktop size; an entry shows as
      // selected only when both its width and height match.
      for (const auto& [w, h] : VideoSettings::resolutionChoices(desktopWidth(), desktopHeight())) {
        char label[48];
        std::snprintf(label, sizeof label, "%d × %d", w, h);
        if (ImGui::Selectable(label, w == app.video.width && h == app.video.height)) {
          app.video.width = w;
          app.video.height = h;
          changed = true;
        }
      }
      // EndCombo runs only when BeginCombo returned true, as ImGui requires.
      ImGui::EndCombo();
    }
    ImGui::PopFont();
  }
  // Every change this frame, mode or size, is written in one save.
  if (changed) saveVideoSettings(app);
  if (app.video.videoSaved)
    styledText(tr("Saved. The game uses it the next time it starts.",
                  "Enregistré. Le jeu l'utilisera au prochain démarrage."),
               kT.savedSize, kGreen);

  gap(kT.launcherGap);
  styledText(tr("Launcher", "Lanceur"), kT.labelSize, kDimText);
  // The pill for the current language still calls setLanguage when pressed, rewriting the same
  // value.
  if (pill("English##en", !uiFrench, kT.pillFont, true)) setLanguage(app, false);
  ImGui::SameLine(0, kT.pillGap * s);
  if (pill("Français##fr", uiFrench, kT.pillFont, true)) setLanguage(app, true);
  ImGui::SameLine(0, kT.motionGap * s);
  char id[128];
  // Until the player picks, motion follows the system's request for less of it.
  const bool motion = motionOn(app);
  // The same id buffer is reused for the updates switch below; each label ends in a fixed ID after
  // ###.
  std::snprintf(id, sizeof id, "%s###motion",
                motion ? tr("Background motion: on", "Animation du fond : oui")
                       : tr("Background motion: off", "Animation du fond : non"));
  // switchPill gets the effective state; a press stores its opposite and sets motionChosen, after
  // which the player's stored choice decides instead of the system.
  if (switchPill(id, motion, kT.pillFont, true)) {
    app.settings.motion = !motion;
    app.settings.motionChosen = true;
    app.settings.save(app.launcherIniPath);
  }
  if (!app.selfUpdate) return;  // the system's packages bring new versions
  gap(kT.updatesGap);
  std::snprintf(id, sizeof id, "%s###updates",
                app.settings.updateCheck
                    ? tr("Check for updates at start: on", "Vérifier les mises à jour au démarrage : oui")
                    : tr("Check for updates at start: off", "Vérifier les mises à jour au démarrage : non"));
  // The update-check switch flips the stored flag and saves right away, like the motion switch.
  if (switchPill(id, app.settings.updateCheck, kT.pillFont, true)) {
    app.settings.updateCheck = !app.settings.updateCheck;
    app.settings.save(app.launcherIniPath);
  }
  styledText(tr("It only asks GitHub for the latest version number; nothing is downloaded or sent.",
                "Il demande seulement à GitHub le numéro de la dernière version ; rien n'est téléchargé ni envoyé."),
             kT.footnoteSize, kDimText);
  drawAccessibility(app);
}
