// The window's shell, drawn once per frame from the App: header, tabs or the
// language switch, the content card and its view, the footer, the progress
// overlay, Escape, and the two modal windows.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "app/window.h"
#include "plat/bidi.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "ui/diagnose_views.h"
#include "ui/disc_picker.h"
#include "ui/focus.h"
#include "ui/gamepad.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "ui/views.h"
#include "ui/whats_new.h"
#include "ui/words.h"
#include "update/version.h"

namespace {

// The shell's measures at scale 1.
struct ShellMeasures {
  float margin = 44;                           // left and right edge of header, card and tab bar
  // All measures are at scale 1 and multiplied by uiScale where positions are computed; sizes
  // passed to glowText, styledText and pill go unscaled.
  float brandY = 26, brandSize = 24, brandSpacing = 5.0f, brandGlow = 0.9f;
  float creditsGap = 2, creditsSize = 14, creditsSpacing = 1.6f;
  float langPillWidth = 110, topRowY = 30, langPillFont = 16;
  float tabFont = 17, tabPad = 30, tabGap = 8;
  float titleY = 100, titleSize = 52, titleSpacing = 1.0f, titleGlow = 1.0f;
  float subtitleX = 46, subtitleGap = 2, subtitleSize = 19, subtitleSpacing = 1.2f;
  float cardY = 208, cardMaxWidth = 1040, cardMargin = 30, cardToFooter = 12;
  float pageTextSize = 19, pathSize = 15;
  float welcomeButtonHeight = 56, welcomeButtonFont = 21;
  float spinnerOffset = 14, spinnerRadius = 11, checkingX = 40, checkingY = 2, checkingSize = 20, checkingFileSize = 16;
  float footerX = 42, footerFromBottom = 46, footerFont = 16, footerGap = 16, footerNudge = 2, footerTextSize = 15;
  float overlayFromBottom = 42, overlaySize = 16;
  float modalPadX = 28, modalPadY = 24;
  float quitTextSize = 18, quitButtonW1 = 200, quitButtonW2 = 220, quitButtonH = 48, quitFont = 20, quitGap = 12;
  float newsMaxWidth = 820, newsEdge = 80, newsInset = 56, newsWrapInset = 16, newsMaxHeight = 420, newsHeightLess = 260;
  float newsHeadingSize = 19, newsTextSize = 17, closeW = 160, closeH = 44, closeFont = 20;
  float newsScrollSpeed = 600;  // pixels per second while a direction is held
};
constexpr ShellMeasures kS;

// The makers' companion page behind the footer link.
constexpr const char* kCompanionPage = "https://thetamblers.github.io/lanternwick/";

// Draws the brand and credits at the top left, then either the language pill or the three tabs at
// the top right, then the title and subtitle; W is the viewport's width.
void header(App& app, float W) {
  const float s = uiScale;
  const ImVec2 brandPos(kS.margin * s, kS.brandY * s);
  glowText(brandPos, "The Tamblers", kS.brandSize, kText, kS.brandSpacing, true, kS.brandGlow);
  // The credits line sits below the brand by the brand's measured height plus creditsGap.
  const float brandH = spacedTextSize("The Tamblers", kS.brandSize, kS.brandSpacing).y;
  glowText(ImVec2(brandPos.x, brandPos.y + brandH + kS.creditsGap * s), "by Wrenfold & Tessaly", kS.creditsSize,
           kSoftText, kS.creditsSpacing, false, 0);

  // The pages before a disc is ready have no tabs, only a pill that switches language.
  if (app.stage == Incomplete || app.stage == NoDisc) {
    // The pill's left edge sits langPillWidth plus the margin in from the right edge.
    ImGui::SetCursorScreenPos(ImVec2(W - (kS.margin + kS.langPillWidth) * s, kS.topRowY * s));
    // The label names the other language, and ### keeps one ID, "lang", whichever label shows.
    if (pill(uiFrench ? "English###lang" : "Français###lang", false, kS.langPillFont, true)) {
      // Same steps as the Settings tab's language pills: flip uiFrench, store "fr" or "en", write
      // the launcher's ini file.
      uiFrench = !uiFrench;
      app.settings.language = uiFrench ? "fr" : "en";
      app.settings.save(app.launcherIniPath);
    }
    // The pages without a button of their own.
    if (app.stage == Incomplete || app.discChecking) focusTarget();
  } else {
    const char* labels[3] = {tr("Play", "Jouer"), tr("Settings", "Réglages"), "Maintenance"};
    float total = 0;
    // The row's width is each label's text width plus padding and gap, used to place the row so it
    // ends near the right margin; tabs are indexed 0 Play, 1 Settings, 2 Maintenance.
    for (const char* l : labels) total += tabTextWidth(l) + (kS.tabPad + kS.tabGap) * s;
    ImGui::SetCursorScreenPos(ImVec2(W - kS.margin * s - total, kS.topRowY * s));
    for (int i = 0; i < 3; ++i) {
      if (i > 0) ImGui::SameLine(0, kS.tabGap * s);
      char id[96];
      std::snprintf(id, sizeof id, "%s###tab%d", labels[i], i);
      // A tab's pill is selected when currentTab equals its index; pressing it sets currentTab,
      // which drawCardView reads.
      if (pill(id, app.currentTab == i, kS.tabFont, true)) app.currentTab = i;
    }
  }

  // The title and its subtitle sit in the header's fixed rows above the card:
  // they keep the display's scale whatever the player's text size.
  const FixedTextSize fixed;
  const ImVec2 titlePos(kS.margin * s, kS.titleY * s);
  glowText(titlePos, "Emberfall", kS.titleSize, kText, kS.titleSpacing, true, kS.titleGlow);
  const float titleH = spacedTextSize("Emberfall", kS.titleSize, kS.titleSpacing).y;
  glowText(ImVec2(kS.subtitleX * s, titlePos.y + titleH + kS.subtitleGap * s),
           tr("PC port — your own disc required", "Portage PC — votre propre disque requis"),
           kS.subtitleSize, kSoftText, kS.subtitleSpacing, false, 0);
}

void missingFilesPage(App& app) {
  heading(tr("Some files are missing", "Des fichiers manquent"), kRed);
  gap(4);
  // The two languages are built as separate sentences because app.missingItem sits in the middle
  // of each.
  styledParagraph(uiFrench ? "Le lanceur ne trouve pas " + app.missingItem +
                                 " à côté de lui. Décompressez à nouveau tout le "
                                 "téléchargement, en gardant ses dossiers ensemble."
                           : "The launcher did not find " + app.missingItem +
                                 " next to it. Unzip the whole download again, keeping its folders together.",
                  kS.pageTextSize, kText, 1);
  // The release folder's path goes through plat::visualOrder before it is drawn.
  styledText(plat::visualOrder(app.releaseDir), kS.pathSize, kDimText, 1);
}

// Shows the disc request, then either the select button or, while a disc check runs, a spinner
// with the image's file name; a rejection from the last check is shown below.
void welcomePage(App& app, float contentWidth) {
  const float s = uiScale;
  heading(tr("Welcome", "Bienvenue"), kText);
  gap(4);
  styledParagraph(tr("This launcher turns your own copy of Emberfall into a PC game. Nothing from the game comes with "
                     "it: the game is built here, on your PC, from your disc.",
                     "Ce lanceur transforme votre propre copie du Emberfall en jeu PC. Rien du jeu n'est fourni : le "
                     "jeu est construit ici, sur votre PC, à partir de votre disque."),
                  kS.pageTextSize, kText, 0.92f);
  gap(2);
  styledParagraph(tr("You need a disc image of the North American release (SLUS-20999): a .iso, or a .bin with its "
                     ".cue. Other releases are not supported.",
                     "Il vous faut une image disque de la version nord-américaine (SLUS-20999) : un .iso, ou un "
                     ".bin avec son .cue. Les autres versions ne sont pas prises en charge."),
                  kS.pageTextSize, kSoftText, 1);
  gap(10);
  pathLengthNotice(app, contentWidth);
  if (!app.discChecking) {
    // ### keeps one ID, "select", in both languages; the button is disabled while canStart refuses
    // a disc check, and pressing it calls chooseDiscImage.
    if (button(tr("Select your disc image…###select", "Choisir votre image disque…###select"),
               ImVec2(0, kS.welcomeButtonHeight * s), Primary, canStart(app, Activity::DiscCheck),
               kS.welcomeButtonFont))
      app.chooseDiscImage();
    defaultButton();
  } else {
    const ImVec2 c = ImGui::GetCursorScreenPos();
    // The spinner is centred spinnerOffset in from the cursor and animated from app.uptime; the
    // text group starts checkingX to its right.
    spinner(ImVec2(c.x + kS.spinnerOffset * s, c.y + kS.spinnerOffset * s), kS.spinnerRadius, app.uptime);
    ImGui::SetCursorScreenPos(ImVec2(c.x + kS.checkingX * s, c.y + kS.checkingY * s));
    ImGui::BeginGroup();
    styledText(tr("Checking the disc…", "Vérification du disque…"), kS.checkingSize, kText);
    styledText(fileNameOf(app.discCheckImage), kS.checkingFileSize, kDimText);
    ImGui::EndGroup();
  }
  // fileDialogWait runs on both branches, after the button or the spinner.
  fileDialogWait(app, contentWidth);
  // The notice stays until discRejection returns to None, followed by the diagnosis of the cause.
  if (app.discRejection != DiscRejection::None) {
    gap(6);
    notice(rejectionWords(app.discRejection), app.discCheckOutput, kRed, contentWidth);
    failureCauseNotice(app.diagnosis.discCause, contentWidth);
  }
}

// Stage outranks tabs: Incomplete and NoDisc show their pages whatever currentTab holds; otherwise
// Settings and Maintenance come before the Preparing and Failed views, so those tabs stay
// reachable during a build.
void drawCardView(App& app, float contentWidth) {
  if (app.stage == Incomplete) missingFilesPage(app);
  else if (app.stage == NoDisc) welcomePage(app, contentWidth);
  else if (app.currentTab == 1) drawSettingsTab(app, contentWidth);
  else if (app.currentTab == 2) drawMaintenanceTab(app, contentWidth);
  else if (app.stage == Preparing) drawPreparingView(app, contentWidth);
  else if (app.stage == Failed) drawPreparingStoppedView(app, contentWidth);
  else {
    drawPlayTab(app, contentWidth);  // shows a failed update itself
    // Returning here skips the shared failure notice below, which the Play tab draws on its own.
    return;
  }
  // An update that failed (say, started by --update-now before any disc was
  // chosen) must be seen wherever the player is.
  updateFailureNotice(app, contentWidth);
}

// Draws the link, the version line and the optional What's new link along the bottom, then a
// progress figure at the bottom right while a build runs and a tab other than Play is open.
void footer(App& app, float W, float H) {
  const float s = uiScale;
  ImGui::SetCursorScreenPos(ImVec2(kS.footerX * s, H - kS.footerFromBottom * s));
  // The link opens the companion page through the platform's shell.
  if (button("Lanternwick ›##site", ImVec2(0, 0), Link, true, kS.footerFont)) plat::shellOpen(kCompanionPage);

  ImGui::SameLine(0, kS.footerGap * s);
  // The text drops footerNudge to line up with the link beside it; the next link moves back up by
  // the same amount.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kS.footerNudge * s);
  int state;
  {
    // The update check's state is shared under its mutex; it is copied out so the lock is held
    // only for the read.
    std::lock_guard lock(app.updateCheck->mutex);
    state = app.updateCheck->state;
  }
  styledText(footerLine(state == UpdateAvailable), kS.footerTextSize, kDimText, 1);

  // The What's new link appears only when there is text to show; it sets whatsNewOpen, which
  // modals turns into an open popup.
  if (!app.whatsNewText.empty()) {
    ImGui::SameLine(0, kS.footerGap * s);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - kS.footerNudge * s);
    if (button(tr("What's new ›##whatsnew-footer", "Nouveautés ›##whatsnew-footer"),
               ImVec2(0, 0), Link, true, kS.footerFont))
      app.whatsNewOpen = true;
  }

  // Example: a fraction of 0.427 gives int(42.7) = 42, drawn as "Preparing… 42 %"; the cast
  // truncates, so 100 % shows only once the fraction reaches 1.
  if (app.building && app.currentTab != 0) {
    char text[64];
    std::snprintf(text, sizeof text, tr("Preparing… %d %%", "Préparation… %d %%"),
                  int(app.progress.fraction() * 100));
    ImFont* f = textFont();
    const float px = textPx(kS.overlaySize);
    // The text's measured width puts its right end at the right margin, overlayFromBottom above
    // the window's bottom.
    const float tw = f->CalcTextSizeA(px, FLT_MAX, 0, text).x;
    ImGui::GetWindowDrawList()->AddText(f, px, ImVec2(W - kS.margin * s - tw, H - kS.overlayFromBottom * s),
                                        packColour(kAccentBlue, 1), text);
  }
}

// entry is a copy so a bullet line can be rewritten; empty entries become small gaps, "### " lines
// violet headings without the marker, and the rest paragraphs with inline markup stripped.
void whatsNewEntries(const std::string& text) {
  for (std::string entry : buildWhatsNewEntries(text)) {
    if (entry.empty()) {
      gap(4);
    } else if (entry.size() > 3 && entry.compare(0, 4, "### ") == 0) {
      gap(4);
      styledText(stripInlineMarkup(entry.substr(4)), kS.newsHeadingSize, kAccentViolet, 1);
    } else {
      // A leading "- " becomes a bullet: "- Faster start" turns into "• Faster start".
      if (entry.size() >= 2 && entry.compare(0, 2, "- ") == 0) entry = "• " + entry.substr(2);
      styledParagraph(stripInlineMarkup(entry), kS.newsTextSize, kText, 1);
    }
  }
}

// Both popups open from one-shot flags and are centred in the window; the padding pushed here
// covers both and is popped at the end.
void modals(App& app, float W, float H) {
  const float s = uiScale;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize;
  const ImVec2 centre(W / 2, H / 2);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kS.modalPadX * s, kS.modalPadY * s));

  if (app.quitConfirmOpen) {
    // The flag is cleared once OpenPopup is called, so one request opens the popup once; ImGui
    // keeps it open until CloseCurrentPopup.
    ImGui::OpenPopup("##quit");
    app.quitConfirmOpen = false;
  }
  ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // BeginPopupModal returns true only while the popup is open, so its body runs only then.
  if (ImGui::BeginPopupModal("##quit", nullptr, flags)) {
    heading(tr("Stop preparing and quit?", "Arrêter la préparation et quitter ?"), kText);
    styledText(tr("It continues from there next time.", "Elle reprendra à partir de là."), kS.quitTextSize,
               kSoftText);
    gap(8);
    // Backing out of the question keeps the build going, the safe answer.
    if (button(tr("Keep going", "Continuer"), ImVec2(kS.quitButtonW1 * s, kS.quitButtonH * s), Primary, true,
               kS.quitFont) ||
        backPressed())
      ImGui::CloseCurrentPopup();
    defaultButton();
    ImGui::SameLine(0, kS.quitGap * s);
    // Stop and quit is disabled when quitAllowed says no; pressing it stops a running build before
    // setting quitNow.
    if (button(tr("Stop and quit", "Arrêter et quitter"), ImVec2(kS.quitButtonW2 * s, kS.quitButtonH * s),
               Danger, quitAllowed(app), kS.quitFont)) {
      if (app.building) app.stopBuild();
      app.quitNow = true;
    }
    ImGui::EndPopup();
  }

  if (app.whatsNewOpen) {
    ImGui::OpenPopup("##whatsnew");
    app.whatsNewOpen = false;
  }
  // Example at scale 1: a window 800 wide gives min(820, 720) = 720 as the popup's width; its
  // height is left to auto-resize.
  const float mw = std::min(kS.newsMaxWidth * s, W - kS.newsEdge * s);
  ImGui::SetNextWindowPos(centre, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(mw, 0));
  if (ImGui::BeginPopupModal("##whatsnew", nullptr, flags)) {
    heading(std::string(tr("What's new in ", "Nouveautés de la version ")) + app.whatsNewVersion, kText);
    const float regionW = mw - kS.newsInset * s;
    // The text scrolls inside a child capped at newsMaxHeight, or less on a short window: H = 600
    // at scale 1 gives min(420, 340) = 340.
    ImGui::BeginChild("##whatsnew-text", ImVec2(regionW, std::min(kS.newsMaxHeight * s, H - kS.newsHeightLess * s)));
    ImGui::PushTextWrapPos(regionW - kS.newsWrapInset * s);
    // The text has nothing to focus, so up and down scroll it instead, the
    // way a gamepad's sticks and pad read a long page.
    const float dy = kS.newsScrollSpeed * s * ImGui::GetIO().DeltaTime;
    // Each held key adds its own step, so up and down held together cancel; SetScrollY applies to
    // the child window opened above.
    for (ImGuiKey up : {ImGuiKey_UpArrow, ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadLStickUp, ImGuiKey_GamepadRStickUp})
      if (ImGui::IsKeyDown(up)) ImGui::SetScrollY(ImGui::GetScrollY() - dy);
    for (ImGuiKey down :
         {ImGuiKey_DownArrow, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadLStickDown, ImGuiKey_GamepadRStickDown})
      if (ImGui::IsKeyDown(down)) ImGui::SetScrollY(ImGui::GetScrollY() + dy);
    whatsNewEntries(app.whatsNewText);
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    gap(8);
    // The Close button and the back input both close the popup.
    if (button(tr("Close", "Fermer"), ImVec2(kS.closeW * s, kS.closeH * s), Primary, true, kS.closeFont) ||
        backPressed())
      ImGui::CloseCurrentPopup();
    // The Close button is the popup's focus target.
    focusTarget();
    ImGui::EndPopup();
  }
  ImGui::PopStyleVar();
}

}  // namespace

// Adds to d the shell state that changes what is drawn, including the disc picker's own digest at
// the current time.
void digestShell(Digest& d, App& app) {
  d.add(app.stage);
  d.add(app.currentTab);
  d.add(app.missingItem);
  d.add(app.whatsNewOpen);
  d.add(app.quitConfirmOpen);
  d.add(app.discPicker.open);
  d.add(discPickerDigest(app.discPicker, plat::nowSeconds()));
  d.add(uiFrench);
}

bool interfaceSettling(const App& app) {
  const ImGuiContext& g = *GImGui;
  // Queued input or focus still moving means the next frame may look different.
  if (g.InputEventsQueue.Size > 0 || focusSettling()) return true;
  // Asked for, not yet drawn: the popups open from flags on the next frame.
  if (app.whatsNewOpen || app.quitConfirmOpen || (app.discPicker.open && g.OpenPopupStack.Size == 0)) return true;
  // An open popup whose window does not exist yet, is appearing, or was not active last frame is
  // still settling.
  for (const ImGuiPopupData& popup : g.OpenPopupStack)
    if (!popup.Window || popup.Window->Appearing || !popup.Window->WasActive) return true;
  // The modal dimming partway between 0 and 1 counts as settling; fully off or fully on does not.
  return g.DimBgRatio > 0 && g.DimBgRatio < 1;
}

// Measured with the text font at the tab pill's pixel size and no wrapping; header uses it to
// right-align the tabs.
float tabTextWidth(const char* label) {
  ImFont* f = textFont();
  return f->CalcTextSizeA(textPx(kS.tabFont), FLT_MAX, 0, label).x;
}

std::string footerLine(bool updateAvailable) {
  // The commit is cut to its first 10 characters; substr returns a shorter string whole.
  std::string line = std::string("Morvane ") + launcherVersion + "  ·  " + std::string(sourceCommit).substr(0, 10);
  if (updateAvailable) line += tr("  ·  update available", "  ·  mise à jour disponible");
  return line;
}

// Builds one full-window root each frame, draws header, card, footer, popups and the disc picker
// inside it, and keeps two flags in its state storage for the next frame.
void drawUi(App& app) {
  const float s = uiScale;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float W = vp->Size.x, H = vp->Size.y;
  ImGui::SetNextWindowPos(vp->Pos);
  ImGui::SetNextWindowSize(vp->Size);
  // NoBringToFrontOnFocus keeps the root behind the popups; NoSavedSettings keeps it out of
  // ImGui's ini file.
  ImGui::Begin("##root", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);

  // The root window's storage outlives the frame, so the cursor and popup flags set at the end are
  // read back on the next one.
  ImGuiStorage* rootState = ImGui::GetStateStorage();
  const ImGuiID cursorKey = ImGui::GetID("##cursor-before");
  // The first touch of the pad shows where the focus is, on the screen's
  // default button, rather than moving on from a place the player never saw.
  if (noteInputDevice(app) && !rootState->GetBool(cursorKey)) ImGui::NavMoveRequestCancel();
  // While a gamepad is in use the launcher draws its own focus ring instead.
  ImGui::PushStyleColor(ImGuiCol_NavCursor, app.lastInputGamepad ? ImVec4(0, 0, 0, 0)
                                                                  : ImGui::GetStyleColorVec4(ImGuiCol_NavCursor));
  // beginFocusFrame pairs with endFocusFrame near the end, after every focusable item has been
  // drawn.
  beginFocusFrame();
  header(app, W);

  // Example at scale 1: W = 1280 gives min(1040, 1192) = 1040, and the view gets 1040 − 60 = 980
  // inside the card's margins.
  const float cardW = std::min(kS.cardMaxWidth * s, W - 2 * kS.margin * s);
  ImGui::SetCursorScreenPos(ImVec2(kS.margin * s, kS.cardY * s));
  // The card stops above the footer; a taller view scrolls inside it.
  const float cardMaxH = H - (kS.cardY + kS.footerFromBottom + kS.cardToFooter) * s;
  beginCard(cardW, kS.cardMargin, cardMaxH);
  drawCardView(app, cardW - 2 * kS.cardMargin * s);
  endCard();

  footer(app, W, H);

  // The library closes an open list on Escape before the shell looks, so a
  // popup that was open at the end of the last frame counts as open too.
  const ImGuiID popupKey = ImGui::GetID("##popup-before");
  const bool anyPopup = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup);
  const bool popupNow = anyPopup || rootState->GetBool(popupKey);
  // Back returns to the Play tab only when no popup is open now or was last frame, so the press
  // that closes a list or modal does not also switch tab.
  if (backPressed() && !popupNow && app.currentTab != 0) app.currentTab = 0;
  // The shoulder buttons walk the tabs, where there are tabs.
  if (const int step = tabStepPressed(); step != 0 && !popupNow && app.stage != Incomplete && app.stage != NoDisc)
    app.currentTab = std::clamp(app.currentTab + step, 0, 2);

  modals(app, W, H);
  drawDiscPicker(app);
  // Stored after modals and the disc picker ran, so it reflects popups opened or closed this
  // frame.
  rootState->SetBool(popupKey, ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup));
  endFocusFrame(app.lastInputGamepad);
  drawFocusRing(app.lastInputGamepad);
  // Remembers whether a focus cursor was shown on a real item, read at the top of the next frame.
  rootState->SetBool(cursorKey, GImGui->NavCursorVisible && GImGui->NavId != 0);
  if (gamepadHeld()) markTimedElement();
  // Pops the NavCursor colour pushed above before the root window ends.
  ImGui::PopStyleColor();
  ImGui::End();
}
