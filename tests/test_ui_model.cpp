// The whole interface under seeded random play: clicks on whatever is enabled,
// tabs, Tab, Enter, Escape, popups, window sizes and languages, interleaved
// with the disc check, the build, the game and the update ending (well, badly
// or stopped) and the release check answering. After every step the rules a
// player relies on must hold; a broken rule prints the seed and the steps.
//
// VEYRA_MODEL_SEED=<n> replays one seed (VEYRA_MODEL_STEPS=<n> sets its length),
// VEYRA_MODEL_TRACE=1 prints each step as it runs (for a replay that crashes).
// VEYRA_MODEL_EXPECT_FAULTS lists fault kinds known to exist, comma-separated,
// which are then reported but do not fail; it replaces the built-in list.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "app/frame_pacing.h"
#include "app/window.h"
#include "plat/layout.h"
#include "plat/text.h"
#include "settings/video_settings.h"
#include "test_files.h"
#include "test_server.h"
#include "test_support.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/update_install.h"
#include "update/version.h"

namespace fs = std::filesystem;

namespace {

// Fault kinds the launcher is known to have on this branch; they are reported
// but do not fail the test. The kinds:
//   overlap      two of disc check, build, game and update download/install at once
//   stage        `stage` says Preparing without a build running, or the reverse
//   dead-button  an enabled button or pill that changed nothing when pressed
//   unseen       a disc check's progress or rejection missing where it was started
//   video        video.ini lost a value the game wrote into it
//   enter        Enter, before the player moved the focus, pressed no default button
//   escape       Escape closed an open list and also left the tab
//   keyboard     Tab cannot reach a button, or the focus sits on a vanished item
//   footer       something drawn across the footer's top edge
//   outside      something drawn outside the window (a popup included)
//   stale        the loop drew nothing more, yet a frame drawn now would show something else
//   pad          with the gamepad in use, no item holds the focus once the screen settled
//   language     a text of the other language's table on the screen
//   speech       words said aloud in the other language, or the same words twice in a row
//   hang, crash  an activity that never ends; an exception out of a step
const char* const kKnownFaults = "";

// Between them these seeds met every kind above on the launcher before its
// fixes; each takes about three seconds.
constexpr int kSeeds[] = {1, 7, 10, 14, 46, 53};
constexpr int kStepsPerSeed = 120;
constexpr float kMinW = 980, kMinH = 700, kMaxW = 1920, kMaxH = 1080;
// The footer's own text sits a few pixels above its link's rectangle.
constexpr float kFooterSlack = 8;
constexpr double kAnswerSeconds = 20;
// Shorter pieces of a text ("Stop", "Jouer") are not yet a sentence of one language.
constexpr size_t kMinLanguagePiece = 6;
const char* const kReleaseCommit = "1111111111111111111111111111111111111111";
const char* const kUpdateCommit = "2222222222222222222222222222222222222222";
const char* const kUpdateVersion = "9.9.9";

// Buttons that hand something to the desktop (a browser, a file manager): a
// test must not start those, and their effect lies outside the launcher.
// clang-format off
const std::set<std::string> kDesktopButtons = {
    "Lanternwick ›", "Open the release page", "Ouvrir la page de la version", "Open crash report",
    "Ouvrir le rapport de plantage", "Open log", "Ouvrir le journal", "Open saves folder",
    "Dossier des sauvegardes", "Open game logs", "Journaux du jeu", "Open build logs", "Journaux de préparation",
    "Open the live log", "Ouvrir le journal en direct", "Save the report", "Enregistrer le rapport"};
// clang-format on
// The buttons a screen names as its default: the only ones Enter may press
// before the player has moved the keyboard focus.
const std::set<std::string> kDefaultButtons = {
    "Play", "Jouer", "Prepare the game", "Préparer le jeu", "Continue preparing", "Reprendre la préparation",
    "Try again", "Réessayer", "Select your disc image…", "Choisir votre image disque…", "Keep going",
    "Continuer", "Close", "Fermer"};
const std::set<std::string> kCheckingTexts = {"Checking the disc…", "Vérification du disque…"};

int clipboardWrites = 0;
void countClipboardWrite(ImGuiContext*, const char*) { ++clipboardWrites; }

std::set<std::string> splitList(const std::string& text) {
  std::set<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) out.insert(item);
  return out;
}

struct Fault {
  std::string kind, detail;
  int step;
};

// One player, one release folder, one seed.
struct Model {
  UiHarness ui;
  WidgetTrace trace;
  std::unique_ptr<App> app;
  TempDir dir;
  fs::path root, user, control, discs;
  TestServer server;
  bool haveServer = false;
  std::mt19937 rng;
  std::vector<std::string> steps;
  std::vector<Fault> faults;
  FramePacer pacer;
  std::set<std::string> faultKinds;
  bool trace1 = !plat::getEnv("VEYRA_MODEL_TRACE").empty();
  int step = 0, picks = 0, dialogsCancelled = 0;
  // The pieces of text only one language has, from the trace's pairs.
  size_t languagePairsSeen = 0;
  std::vector<std::string> onlyEnglish, onlyFrench;
  // What the launcher said aloud (speech is on all along), and how much of it
  // the rules have looked at.
  std::vector<std::pair<std::string, bool>> spoken;  // the words, and whether the interface was French
  size_t spokenChecked = 0;
  size_t spokenByThisLauncher = 0;  // where the launcher started again: it may say its first screen anew
  // What the game last wrote into video.ini on its own; empty before it has.
  std::string gameFrameRate;
  // Where the player last started a disc check, and where its rejection belongs.
  std::string checkView, rejectionView;

  explicit Model(unsigned seed) : rng(seed) {
    root = dir.path / "release";
    user = root / "user";
    control = dir.path / "control";
    discs = dir.path / "discs";
    fs::create_directories(control);
    fs::create_directories(discs);
    writeFile(root / "source" / "tools" / "veyra_build.py", "# run by the kit stand-in\n");
    writeFile(root / "source" / "release.ini", std::string("version=") + launcherVersion + "\ncommit=" + kReleaseCommit + "\n");
    writeFile(root / "CHANGELOG.md", "# Changes\n\n## 0.1.6\n- Steadier preparing.\n\n## 9.9.9\n- Faster.\n");
    writeFile(root / "kit" / "kit_manifest.json", "{}\n");
    const plat::ReleaseNames& names = plat::releaseNames();
    placeStandin(root / "kit" / plat::pathFromUtf8(names.pythonInKit));
    placeStandin(root / "game" / plat::pathFromUtf8(names.gameExe));
    plat::setEnv("VEYRA_KIT_CONTROL", plat::pathToUtf8(control));
    std::string why;
    haveServer = testServer(server, why);
    if (haveServer) {
      const std::string asset = releaseAssetName(kUpdateVersion);
      writeFile(testServerAssetsDir() + "/" + asset, std::string(20000, 'z'));
      writeFile(testServerAssetsDir() + "/" + asset + ".sha256", std::string(64, '0') + "  " + asset + "\n");
    }
    ImGui::GetIO().UserData = &trace;
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_HasGamepad;  // the player has a pad too
    ImGui::GetPlatformIO().Platform_SetClipboardTextFn = countClipboardWrite;
    start();
  }
  ~Model() {
    endEverything();
    app.reset();
    ImGui::GetIO().UserData = nullptr;
    plat::setEnv("VEYRA_KIT_CONTROL", "");
  }

  // The launcher starting, as the entry point starts it.
  void start() {
    app = std::make_unique<App>();
    plat::setEnv("RA2V_USER_DIR", plat::pathToUtf8(user));
    app->resolveLayout(plat::pathToUtf8(root));
    plat::setEnv("RA2V_USER_DIR", "");
    app->pickDiscImage = [this] { return pickDisc(); };
    app->settings.speech = AutoChoice::On;
    spokenByThisLauncher = spoken.size();
    app->access.sink = [this](const std::string& words, const char* language) {
      // In the picker the places carry the system's own names ("Downloads").
      spoken.emplace_back(app->discPicker.open ? std::string() : words, std::string(language) == "fr");
    };
    // The restarted "launcher" after an update is this test program again:
    // asked to run no test, it ends at once.
    app->restartArgs = {"--gtest_filter=-*"};
    if (haveServer) {
      app->downloadPrefix = server.base() + (coin(2) ? "/download/" : "/slowdownload/");
      chooseReleaseAnswer();
      if (app->settings.updateCheck) app->updateCheck->start(app->updateUrl, false);
    }
    checkView.clear();
    rejectionView.clear();
  }
  void restart(const std::string& why) {
    note("(the launcher ends: " + why + ", and is started again)");
    app.reset();
    start();
    settle();
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool coin(int oneIn) { return pick(oneIn) == 0; }
  void note(const std::string& text) {
    steps.push_back(std::to_string(step) + ": " + text);
    if (trace1) std::fprintf(stderr, "%s\n", steps.back().c_str());
  }
  void fault(const std::string& kind, const std::string& detail) {
    if (faultKinds.insert(kind).second) faults.push_back({kind, detail, step});
  }

  std::string pickDisc() {
    // The launcher's own picker, as with the pad or where the desktop has no dialog.
    if (coin(3)) {
      note("  the launcher's picker opens");
      openDiscPicker(*app);
      return {};
    }
    if (coin(5)) {
      ++dialogsCancelled;
      note("  the dialog is cancelled");
      return {};
    }
    const fs::path disc = discs / ("disc " + std::to_string(++picks) + ".iso");
    writeFile(disc, "an image\n");
    note("  the dialog answers " + plat::pathToUtf8(disc.filename()));
    return plat::pathToUtf8(disc);
  }

  void chooseReleaseAnswer() {
    const char* answers[] = {"/latest/v9.9.9", "/latest/v0.1.6", "/status/500"};
    app->updateUrl = server.base() + answers[pick(3)];
  }

  // ---- frames

  // One turn of the frame loop: the activities polled, then the interface
  // drawn only when the loop would draw it (after input, while it settles, when
  // the picture's digest moved, while something moves), and never while the
  // launcher hides behind the game. A download is only read when the model
  // lets it end, so that a seed replays the same way. True when it drew.
  bool frame() {
    app->uptime += 1.0 / 60;
    app->pollDiscCheck();
    if (app->building) app->pollBuild();
    if (app->updateStage != Downloading) app->pollUpdate();
    pollUpdateNow(*app);
    app->pollGame();
    if (app->launcherHidden) return false;
    if (!frameIsDue()) return false;
    draw();
    return true;
  }
  PaceFacts paceFacts() {
    refreshDiskFacts(*app);
    PaceFacts f;
    f.now = app->uptime;
    f.events = GImGui->InputEventsQueue.Size > 0;  // input the test gave since the last frame
    f.view = WindowView::Focused;
    f.digest = pictureDigest(*app);
    f.motion = app->settings.motion;
    return f;
  }
  bool frameIsDue() {
    double wait = 0;
    return frameDue(pacer, paceFacts(), wait);
  }
  void draw() {
    const PaceFacts f = paceFacts();
    trace.entries.clear();
    ui.frame([&] {
      beginAccessFrame(*app);
      drawUi(*app);
      speakFrame(*app);
    });
    frameDrawn(pacer, f.now, f.digest, takeTimedElementMark(), interfaceSettling(*app));
    checkActivities();
  }
  // Turns of the loop until it would draw no more (bounded: something that
  // moves by itself keeps it drawing).
  void drawUntilIdle() {
    for (int i = 0; i < 30 && !app->launcherHidden && frameIsDue(); ++i) frame();
  }
  // What a frame shows, to compare two.
  std::string picture() const {
    std::string out;
    for (const auto& e : trace.entries) out += e.text + (e.enabled ? "|" : "|off|");
    return out;
  }

  const WidgetTrace::Entry* entryById(ImGuiID id) const {
    for (const auto& e : trace.entries)
      if (e.clickable && e.id == id) return &e;
    return nullptr;
  }
  bool shows(const std::string& text) const {
    for (const auto& e : trace.entries)
      if (e.text == text) return true;
    return false;
  }
  // Whether a drawn text begins with one of `texts`.
  bool showsAny(const std::set<std::string>& texts) const {
    for (const auto& e : trace.entries)
      for (const std::string& t : texts)
        if (e.text.compare(0, t.size(), t) == 0) return true;
    return false;
  }
  static bool popupOpen() { return GImGui->OpenPopupStack.Size > 0; }

  // ---- what the player can see and change, for "did the press do anything"

  int serverRequests() const {
    if (!haveServer) return 0;
    return int(readFile(server.logPath).size());
  }
  std::string fingerprint() const {
    const App& a = *app;
    std::ostringstream o;
    int check;
    {
      std::lock_guard lock(a.updateCheck->mutex);
      check = a.updateCheck->state;
    }
    o << a.stage << a.currentTab << a.discChecking << a.discCheckImage << '|' << int(a.discRejection) << a.building
      << a.stopRequested << a.gameRunning << a.launcherHidden << a.updateStage << a.cancelUpdate.load() << check
      << a.settings.language << a.settings.motion << a.settings.updateCheck << a.settings.disc << a.video.mode
      << a.settings.motionChosen << int(a.settings.speech) << int(a.settings.contrast) << a.settings.textSize
      << int(a.saves.last.kind) << a.saves.last.file << a.saves.last.detail << int(a.steam.last.kind) << a.video.width
      << 'x' << a.video.height << a.video.videoSaved << uiFrench << a.quitNow << a.whatsNewOpen << a.quitConfirmOpen
      << '|' << int(a.status.kind) << a.gameStartError << a.crashReport << int(a.updateNote.kind) << a.updateNote.detail
      << '|' << clipboardWrites << dialogsCancelled << serverRequests() << '|' << a.discPicker.open
      << a.discPicker.folder << '|' << a.discPicker.selected << '|' << a.diagnosis.preflight.dismissed.size()
      << a.diagnosis.report.open << a.diagnosis.report.savedPath << a.diagnosis.report.error;
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack) o << ",p" << p.PopupId;
    return o.str();
  }
  // Which screen the card shows, as far as where an outcome belongs goes.
  std::string view() const {
    const App& a = *app;
    const bool built = plat::pathExists(a.gameExe) && plat::pathExists(a.gameElf);
    return std::to_string(a.stage) + "/" + std::to_string(a.stage >= Ready ? a.currentTab : 0) + "/" +
           std::to_string(built);
  }

  // ---- the rules

  void checkActivities() {
    const App& a = *app;
    std::vector<std::string> running;
    if (a.discChecking) running.push_back("disc check");
    if (a.building) running.push_back("build");
    if (a.gameRunning) running.push_back("game");
    if (a.updateStage == Downloading || a.updateStage == Installing) running.push_back("update");
    if (running.size() > 1) {
      std::string list;
      for (const std::string& r : running) list += (list.empty() ? "" : " + ") + r;
      fault("overlap", "two exclusive activities at once: " + list);
    }
    if (a.building != (a.stage == Preparing))
      fault("stage", "building=" + std::to_string(a.building) + " but stage=" + std::to_string(a.stage));
  }

  // Everything the root window and its child windows drew, clipped as the
  // renderer clips it, must lie inside the window, and nothing may cross into
  // the footer's row from above.
  void checkGeometry() {
    if (app->launcherHidden) return;
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    float footerTop = -1;
    for (const auto& e : trace.entries)
      if (e.clickable && e.text == "Lanternwick ›") footerTop = e.min.y;
    if (footerTop < 0) {
      fault("footer", "the footer link was not drawn");
      return;
    }
    ImGuiWindow* rootWindow = ImGui::FindWindowByName("##root");
    for (ImGuiWindow* w : GImGui->Windows) {
      const bool popup = (w->RootWindow->Flags & ImGuiWindowFlags_Popup) != 0;
      if (!w->Active || w->Hidden || (w->RootWindow != rootWindow && !popup)) continue;
      const ImDrawList* dl = w->DrawList;
      for (const ImDrawCmd& cmd : dl->CmdBuffer) {
        const ImVec4 clip = cmd.ClipRect;
        for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
          ImVec2 lo(FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX);
          for (unsigned k = 0; k < 3; ++k) {
            const ImDrawVert& v = dl->VtxBuffer[int(cmd.VtxOffset + dl->IdxBuffer[int(cmd.IdxOffset + t + k)])];
            lo = ImMin(lo, v.pos);
            hi = ImMax(hi, v.pos);
          }
          lo = ImMax(lo, ImVec2(clip.x, clip.y));
          hi = ImMin(hi, ImVec2(clip.z, clip.w));
          if (lo.x >= hi.x || lo.y >= hi.y) continue;  // clipped away or empty
          char where[160];
          std::snprintf(where, sizeof where, "(%.0f,%.0f)-(%.0f,%.0f) at %.0fx%.0f, footer at y=%.0f", lo.x, lo.y,
                        hi.x, hi.y, size.x, size.y, footerTop);
          if (lo.x < -1 || lo.y < -1 || hi.x > size.x + 1 || hi.y > size.y + 1)
            fault("outside", std::string("drawn outside the window: ") + where + " on view " + view());
          else if (!popup && lo.y < footerTop - kFooterSlack * uiScale && hi.y > footerTop + kFooterSlack * uiScale)
            fault("footer", std::string("drawn over the footer: ") + where + " on view " + view());
        }
      }
    }
  }

  std::string focusText() const {
    ImGuiContext& g = *GImGui;
    const WidgetTrace::Entry* e = entryById(g.NavId);
    char text[200];
    std::snprintf(text, sizeof text, "id %08x \"%s\" %s, cursor %s, window %s", g.NavId, e ? e->text.c_str() : "?",
                  g.NavIdIsAlive ? "drawn" : "not drawn", g.NavCursorVisible ? "shown" : "hidden",
                  g.NavWindow ? g.NavWindow->Name : "none");
    return text;
  }

  void checkKeyboardAlive(const char* after) {
    ImGuiContext& g = *GImGui;
    if (g.NavCursorVisible && g.NavId != 0 && !g.NavIdIsAlive && !app->launcherHidden)
      fault("keyboard", std::string("after ") + after + " the keyboard focus is on an item no longer drawn (focus " +
                            focusText() + ")");
  }

  void checkOutcomesShown() {
    if (app->launcherHidden || popupOpen()) return;
    if (app->discChecking && view() == checkView && !showsAny(kCheckingTexts))
      fault("unseen", "a disc check started on view " + checkView + " runs without \"Checking the disc…\" there");
    const std::string rejection = rejectionWords(app->discRejection);
    if (!app->discChecking && !rejection.empty() && view() == rejectionView && !shows(rejection))
      fault("unseen", "the rejection \"" + rejection + "\" is not shown on view " + rejectionView +
                          ", where the check was started");
  }

  void checkVideoIni() {
    if (gameFrameRate.empty() || app->gameRunning) return;
    VideoSettings onDisk;
    onDisk.load(app->videoIniPath);
    if (onDisk.frameRate != gameFrameRate)
      fault("video", "video.ini's frame_rate is " + onDisk.frameRate + ", the game had set " + gameFrameRate);
  }

  // The two languages' tables are every English and French pair tr() handed
  // out so far, cut at format specifiers and "##" into the pieces a drawn
  // text holds whole. A piece that also reads in the other language (the
  // same word, or a word inside one of its texts) tells nothing, nor does a
  // piece too short to be a sentence.
  static void addPieces(const std::string& text, std::vector<std::string>& out) {
    const std::string t = text.substr(0, text.find("##"));
    std::string piece;
    auto flush = [&] {
      const size_t a = piece.find_first_not_of(' '), b = piece.find_last_not_of(' ');
      if (a != std::string::npos && b - a + 1 >= kMinLanguagePiece) out.push_back(piece.substr(a, b - a + 1));
      piece.clear();
    };
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] != '%') {
        piece += t[i];
        continue;
      }
      flush();
      ++i;
      while (i < t.size() && std::string_view("-+ #0123456789.").find(t[i]) != std::string_view::npos) ++i;
    }
    flush();
  }
  static std::vector<std::string> onlyIn(const std::vector<std::string>& these,
                                         const std::vector<std::string>& others) {
    std::vector<std::string> out;
    for (const std::string& p : these)
      if (std::none_of(others.begin(), others.end(),
                       [&](const std::string& o) { return o.find(p) != std::string::npos; }))
        out.push_back(p);
    return out;
  }
  void checkLanguage() {
    if (app->launcherHidden) return;
    if (trace.languagePairs.size() != languagePairsSeen) {
      languagePairsSeen = trace.languagePairs.size();
      std::vector<std::string> english, french;
      for (const auto& [en, fr] : trace.languagePairs) {
        addPieces(en, english);
        addPieces(fr, french);
      }
      onlyEnglish = onlyIn(english, french);
      onlyFrench = onlyIn(french, english);
    }
    // Speech says the screen's own words: in its language, and never the same twice in a row.
    for (; spokenChecked < spoken.size(); ++spokenChecked) {
      const auto& [words, french] = spoken[spokenChecked];
      if (spokenChecked > spokenByThisLauncher && !words.empty() && words == spoken[spokenChecked - 1].first)
        fault("speech", "\"" + words + "\" was said twice in a row (view " + view() + ")");
      for (const std::string& piece : french ? onlyEnglish : onlyFrench)
        if (words.find(piece) != std::string::npos)
          return fault("speech", std::string("with the interface in ") + (french ? "French" : "English") + ", \"" +
                                     words + "\" was said (view " + view() + ")");
    }
    const std::vector<std::string>& other = uiFrench ? onlyEnglish : onlyFrench;
    for (const auto& e : trace.entries)
      for (const std::string& piece : other)
        // A path, and the picker's places, hold the names the system gave
        // ("Downloads", "Desktop"), in no language of ours.
        if (e.text.find_first_of("/\\") == std::string::npos && !app->discPicker.open &&
            e.text.find(piece) != std::string::npos)
          return fault("language", std::string("with the interface in ") + (uiFrench ? "French" : "English") + ", \"" +
                                       e.text + "\" is on the screen (view " + view() + ")");
  }

  // Once the loop would draw no more, the screen must be what a frame drawn
  // now shows; with the pad in use, some item must hold the focus.
  void checkSettled() {
    if (app->launcherHidden) return;
    drawUntilIdle();
    if (frameIsDue() || pacer.moving || app->settings.motion) return;  // still moving: nothing is stale
    ImGuiContext& g = *GImGui;
    if (app->lastInputGamepad && !(g.NavId != 0 && g.NavIdIsAlive && g.NavCursorVisible))
      fault("pad",
            "the gamepad is in use and nothing holds the focus on view " + view() + " (focus " + focusText() + ")");
    const std::string shown = picture();
    draw();
    if (picture() != shown) fault("stale", "the screen on view " + view() + " was not redrawn after a change");
  }

  void checkAll(const char* after) {
    checkSettled();
    checkActivities();
    checkGeometry();
    checkKeyboardAlive(after);
    checkOutcomesShown();
    checkVideoIni();
    checkLanguage();
  }

  // ---- waiting for what runs beside the interface

  template <class Done>
  bool settleUntil(Done done) {
    return waitUntil(
        [&] {
          frame();
          return done();
        },
        kAnswerSeconds);
  }
  int checkState() const {
    std::lock_guard lock(app->updateCheck->mutex);
    return app->updateCheck->state;
  }
  // Lets whatever is already decided happen: a release check answers, a
  // stopped build or download ends.
  void settle() {
    if (!settleUntil([&] { return checkState() != UpdateChecking; })) fault("hang", "the release check never answered");
    if (app->building && app->stopRequested && !settleUntil([&] { return !app->building; }))
      fault("hang", "a stopped build never ended");
    if (app->updateStage == Downloading && app->cancelUpdate.load()) endDownload();
  }
  void answer(const std::string& role, const std::string& words) {
    const fs::path tmp = control / (role + ".tmp"), go = control / (role + ".go");
    writeFile(tmp, words);
    fs::rename(tmp, go);
  }
  void endDownload() {
    waitUntil([&] { return app->downloadFinished.load(); }, kAnswerSeconds);
    app->pollUpdate();
    frame();
  }

  // ---- the steps

  // The enabled buttons and pills the mouse can reach: under an open modal
  // window only its own.
  std::vector<const WidgetTrace::Entry*> clickables() const {
    std::vector<const WidgetTrace::Entry*> out;
    const ImGuiWindow* modal = ImGui::GetTopMostPopupModal();
    for (const auto& e : trace.entries)
      if (e.clickable && e.enabled && !kDesktopButtons.count(e.text) &&
          (!modal || modal->Rect().Contains(ImRect(e.min, e.max))))
        out.push_back(&e);
    return out;
  }

  // A copy: the next frame clears the trace.
  void click(WidgetTrace::Entry target) {  // NOLINT(performance-unnecessary-value-param)
    const std::string text = target.text, viewBefore = view();
    const bool selected = target.selected, wasChecking = app->discChecking;
    const bool inPicker = app->discPicker.open && text != "Open" && text != "Ouvrir";
    const ImVec2 c((target.min.x + target.max.x) / 2, (target.min.y + target.max.y) / 2);
    note("click \"" + text + "\"");
    ui.mouseAt(c);
    frame();
    // Out of the mouse's reach: below the window, or scrolled out of its card.
    if (GImGui->HoveredId != target.id) {
      note("  (out of the mouse's reach)");
      return;
    }
    const std::string before = fingerprint();
    ui.mouseButton(true);
    frame();
    ui.mouseButton(false);
    frame();
    const std::string during = fingerprint();
    settle();
    if (!app->launcherHidden) frame();
    if (!wasChecking && app->discChecking) checkView = viewBefore;
    // A row of the launcher's picker: a single click only marks it, which the
    // picker's own tests check.
    // "Back up saves now" with nothing new to keep says "unchanged" again, and
    // a file check made again finds what it found: the same picture, by design.
    const bool sameAgain = text == "Back up saves now" || text == "Copier les sauvegardes" ||
                           text == "Check the launcher's files" || text == "Vérifier les fichiers du lanceur";
    if (!selected && !inPicker && !sameAgain && before == during && during == fingerprint())
      fault("dead-button", "\"" + text + "\" was enabled and pressing it changed nothing (view " + viewBefore + ")");
  }

  void key(ImGuiKey k, const char* name) {
    note(std::string("key ") + name);
    ImGuiContext& g = *GImGui;
    const bool cursorShown = g.NavCursorVisible, listOpen = popupOpen();
    const int tab = app->currentTab;
    const bool wasChecking = app->discChecking;
    const std::string viewBefore = view();
    ui.key(k, true);
    frame();
    std::string pressed;
    for (const auto& e : trace.entries)
      if (e.pressed) pressed = e.text;
    ui.key(k, false);
    frame();
    for (const auto& e : trace.entries)
      if (e.pressed) pressed = e.text;
    settle();
    if (!app->launcherHidden) frame();
    if (!wasChecking && app->discChecking) checkView = viewBefore;
    if (k == ImGuiKey_Enter && !cursorShown && !pressed.empty() && !kDefaultButtons.count(pressed))
      fault("enter", "Enter, with no focus shown, pressed \"" + pressed + "\", not the screen's default button");
    if (k == ImGuiKey_Escape && listOpen && app->currentTab != tab)
      fault("escape", "Escape with a list open also left the tab");
    if (k == ImGuiKey_Tab && !app->launcherHidden && !popupOpen() &&
        (g.NavId == 0 || !g.NavIdIsAlive || !g.NavCursorVisible))
      fault("keyboard", "Tab reached no button (focus " + focusText() + ")");
  }

  // A press on the gamepad: a direction, A on what holds the focus (unless it
  // hands something to the desktop), B, or a shoulder.
  void gamepad() {
    const int r = pick(10);
    if (r < 5) {
      const ImGuiKey dirs[] = {ImGuiKey_GamepadDpadUp, ImGuiKey_GamepadDpadDown, ImGuiKey_GamepadDpadLeft,
                               ImGuiKey_GamepadDpadRight};
      return key(dirs[pick(4)], "pad direction");
    }
    if (r < 7) {
      const WidgetTrace::Entry* here = focusedEntry(trace);
      if (here && kDesktopButtons.count(here->text)) return key(ImGuiKey_GamepadFaceRight, "pad B");
      return key(ImGuiKey_GamepadFaceDown, "pad A");
    }
    if (r < 9) return key(ImGuiKey_GamepadFaceRight, "pad B");
    key(coin(2) ? ImGuiKey_GamepadL1 : ImGuiKey_GamepadR1, "pad shoulder");
  }

  void resize() {
    const ImVec2 size(float(int(kMinW + pick(int(kMaxW - kMinW) + 1))), float(int(kMinH + pick(int(kMaxH - kMinH) + 1))));
    const ImVec2 edge = coin(3) ? ImVec2(kMinW, kMinH) : size;  // the smallest size often: it is the tight one
    char text[64];
    std::snprintf(text, sizeof text, "resize to %.0fx%.0f", edge.x, edge.y);
    note(text);
    ImGui::GetIO().DisplaySize = edge;
    frame();
  }

  void closeRequest() {
    note("close request");
    const CloseAction action = closeRequested(*app);
    if (action == CloseAction::Confirm) app->quitConfirmOpen = true;
    else if (action == CloseAction::Quit) return restart("closed");
    frame();
  }

  void wheel() {
    note("mouse wheel");
    ui.mouseAt(ImVec2(ImGui::GetIO().DisplaySize.x / 2, ImGui::GetIO().DisplaySize.y / 2));
    ImGui::GetIO().AddMouseWheelEvent(0, coin(2) ? -3.0f : 3.0f);
    frame();
    frame();
  }

  // On the Settings tab, Tab up to the resolution list (the one focusable item
  // that is no button or pill) and open it with Enter.
  void openList() {
    if (!shows("Resolution") && !shows("Résolution")) return;
    note("Tab to the resolution list");
    ImGuiContext& g = *GImGui;
    auto onList = [&] { return g.NavId != 0 && g.NavIdIsAlive && !entryById(g.NavId); };
    for (int i = 0; i < 20 && !onList(); ++i) {
      ui.key(ImGuiKey_Tab, true);
      frame();
      ui.key(ImGuiKey_Tab, false);
      frame();
    }
    if (onList()) key(ImGuiKey_Enter, "Enter");
  }

  // The language pill when one is on the screen, often enough that both
  // languages meet every screen; elsewhere the Settings tab's, there and back
  // again, so the language also changes while an activity runs or after it
  // has said how it ended.
  void language() {
    auto find = [&](std::initializer_list<const char*> texts) -> std::optional<WidgetTrace::Entry> {
      std::optional<WidgetTrace::Entry> found;
      for (const auto* e : clickables())
        for (const char* t : texts)  // the topmost: a tab, not a button of the same name
          if (!e->selected && e->text == t && (!found || e->min.y < found->min.y)) found = *e;
      return found;
    };
    if (auto pill = find({"English", "Français"})) return click(*pill);
    const int tab = app->currentTab;
    const auto settings = tab == 1 ? std::nullopt : find({"Settings", "Réglages"});
    if (tab != 1 && !settings) return;
    if (settings) click(*settings);
    if (auto pill = find({"English", "Français"})) click(*pill);
    if (tab == 1) return;
    if (auto back = find({tab == 0 ? "Play" : "Maintenance", tab == 0 ? "Jouer" : "Maintenance"})) click(*back);
  }

  // Something that runs beside the interface comes to an end.
  void event() {
    std::vector<std::function<void()>> ends;
    App& a = *app;
    if (a.discChecking)
      ends.push_back([&] {
        const bool ok = coin(2);
        note(ok ? "the disc check accepts the image" : "the disc check rejects the image");
        const std::string origin = checkView;
        answer("check", ok ? "ok" : "reject");
        if (!settleUntil([&] { return !app->discChecking; })) fault("hang", "the disc check never ended");
        if (app->discRejection != DiscRejection::None) rejectionView = origin;
      });
    if (a.building)
      ends.push_back([&] {
        const bool ok = coin(2);
        note(ok ? "the build finishes" : "the build fails");
        answer("build", ok ? std::string("ok\n") + kReleaseCommit : "fail");
        if (!settleUntil([&] { return !app->building; })) fault("hang", "the build never ended");
      });
    if (a.gameRunning)
      ends.push_back([&] {
        const int how = pick(3);
        std::string words;
        if (how == 0) {
          note("the game ends");
          words = "quit";
        } else if (how == 1) {
          note("the game crashes");
          words = "crash\n" + app->crashesDir;
        } else {
          gameFrameRate = std::to_string(20 + pick(100));
          note("the game sets frame_rate " + gameFrameRate + " in video.ini and ends");
          words = "video\n" + app->videoIniPath + "\n" + gameFrameRate;
        }
        answer("game", words);
        if (!settleUntil([&] { return !app->gameRunning; })) fault("hang", "the game never ended");
      });
    if (a.updateStage == Downloading)
      ends.push_back([&] {
        note("the download ends");
        endDownload();
      });
    if (a.updateStage == Installing)
      ends.push_back([&] {
        const bool ok = coin(2);
        note(ok ? "the update installs" : "the update fails");
        answer("update", ok ? std::string("ok\n") + kUpdateVersion + "\n" + kUpdateCommit : "fail");
        if (!settleUntil([&] { return app->updateStage != Installing; })) fault("hang", "the update never ended");
      });
    if (ends.empty()) return;
    ends[size_t(pick(int(ends.size())))]();
    settle();
  }

  void oneStep() {
    ++step;
    if (haveServer) chooseReleaseAnswer();
    if (app->launcherHidden) return event();
    const int r = pick(100);
    if (r < 40) {
      const auto options = clickables();
      if (options.empty()) return key(ImGuiKey_Tab, "Tab");
      click(*options[size_t(pick(int(options.size())))]);
    } else if (r < 52) {
      key(ImGuiKey_Tab, "Tab");
    } else if (r < 55) {
      key(ImGuiKey_DownArrow, "Down");
    } else if (r < 62) {
      key(ImGuiKey_Enter, "Enter");
    } else if (r < 67) {
      key(ImGuiKey_Escape, "Escape");
    } else if (r < 72) {
      resize();
    } else if (r < 75) {
      language();
    } else if (r < 77) {
      closeRequest();
    } else if (r < 79) {
      wheel();
    } else if (r < 81) {
      openList();
    } else if (r < 90) {
      gamepad();
    } else {
      event();
    }
  }

  void run(int count) {
    settle();
    for (int i = 0; i < count; ++i) {
      try {
        oneStep();
      } catch (const std::exception& e) {
        fault("crash", std::string("exception: ") + e.what());
        return;
      }
      if (app->quitNow && quitAllowed(*app)) restart("it quit");
      frame();
      checkAll(steps.empty() ? "start" : steps.back().c_str());
    }
  }

  // Everything still running is told to end, so no stand-in outlives the seed.
  void endEverything() {
    if (!app) return;
    if (app->discChecking) answer("check", "reject");
    if (app->gameRunning) answer("game", "quit");
    if (app->updateStage == Installing) answer("update", "fail");
    if (app->building) app->stopBuild();
    app->cancelUpdate.store(true);
    waitUntil(
        [&] {
          app->pollDiscCheck();
          if (app->building) app->pollBuild();
          app->pollUpdate();
          app->pollGame();
          return !app->discChecking && !app->building && !app->gameRunning && app->updateStage != Downloading &&
                 app->updateStage != Installing;
        },
        kAnswerSeconds);
    for (const char* role : {"check", "build", "game", "update"}) {
      std::error_code ec;
      fs::remove(control / (std::string(role) + ".go"), ec);
    }
  }
};

struct SeedOutcome {
  int seed;
  std::vector<Fault> faults;
  std::vector<std::string> steps;
};

SeedOutcome runSeed(int seed, int count) {
  Model m{unsigned(seed)};
  m.run(count);
  return {seed, m.faults, m.steps};
}

}  // namespace

TEST(UiModel, EveryOrderOfPlayKeepsTheRules) {
  std::vector<int> seeds(std::begin(kSeeds), std::end(kSeeds));
  int count = kStepsPerSeed;
  if (const std::string s = plat::getEnv("VEYRA_MODEL_SEED"); !s.empty()) seeds = {std::atoi(s.c_str())};
  if (const std::string s = plat::getEnv("VEYRA_MODEL_STEPS"); !s.empty()) count = std::atoi(s.c_str());
  const std::string expectedText = plat::getEnv("VEYRA_MODEL_EXPECT_FAULTS");
  const std::set<std::string> known = splitList(expectedText.empty() ? kKnownFaults : expectedText);

  std::map<std::string, std::vector<std::string>> knownFound;
  for (int seed : seeds) {
    const SeedOutcome out = runSeed(seed, count);
    bool unexpected = false;
    std::string report;
    for (const Fault& f : out.faults) {
      const bool isKnown = known.count(f.kind) > 0;
      unexpected = unexpected || !isKnown;
      if (isKnown) knownFound[f.kind].push_back("seed " + std::to_string(seed) + " step " + std::to_string(f.step));
      report += "  [" + f.kind + "] step " + std::to_string(f.step) + ": " + f.detail + (isKnown ? " (known)" : "") + "\n";
    }
    if (!unexpected) {
      if (!report.empty()) std::printf("seed %d, known faults:\n%s", seed, report.c_str());
      continue;
    }
    std::string sequence;
    for (const std::string& s : out.steps) sequence += "    " + s + "\n";
    ADD_FAILURE() << "seed " << seed << " broke the rules (replay: VEYRA_MODEL_SEED=" << seed
                  << " VEYRA_MODEL_STEPS=" << count << "):\n"
                  << report << "  steps:\n"
                  << sequence;
  }
  for (const auto& [kind, where] : knownFound) {
    std::string list;
    for (const std::string& w : where) list += " " + w + ";";
    std::printf("known fault \"%s\" found:%s\n", kind.c_str(), list.c_str());
  }
}
