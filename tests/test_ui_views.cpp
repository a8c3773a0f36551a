// The views inside the card, put into each App state and read back through the
// widget trace: which branch, which texts, which buttons are enabled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "preflight/preflight_app.h"
#include "ui/style.h"
#include "ui/ui.h"
#include "ui/views.h"
#include "ui_harness.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own harness, App, widget trace and scratch folder; the App's paths all point
// into that folder, so drawing and saving never touch real launcher files.
struct ViewsFixture : testing::Test {
  UiHarness ui;
  // Held by pointer so fresh() can swap in a whole new App between the cases of one test, dropping
  // every flag the previous case set.
  std::unique_ptr<App> app = std::make_unique<App>();
  // Read back after each frame to tell which texts and buttons were drawn. frame() empties it
  // first, so its entries only ever describe the latest frame.
  WidgetTrace trace;
  fs::path dir;

  ViewsFixture() {
    // The name alone would be shared by two runs of the tests at once.
    std::random_device rd;
    // Built from the running test's name plus a random number, for example a folder ending in
    // "_OneActivityAtATime_" followed by the draw from the random device.
    dir = fs::temp_directory_path() /
          (std::string("veyra_ui_views_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           std::to_string(rd()));
    // Clears leftovers from an earlier run that drew the same number, so a stale game file cannot
    // make a case look built.
    fs::remove_all(dir);
    // The "game" subfolder must exist before built() writes into it. A std::ofstream into a
    // missing folder fails without any error, and the game files would then silently be absent.
    fs::create_directories(dir / "game");
    // Runs after dir is known, because every path lay() sets is derived from it.
    lay();
    // The trace is handed over through ImGui's IO. The destructor sets this back to null before
    // the trace itself is destroyed.
    ImGui::GetIO().UserData = &trace;
  }
  // A fresh App in the fixture's folder: a disc image on disk, no game built yet.
  void fresh() {
    // Only the built game files and the build folder are removed. The "user" folder survives, so a
    // video.ini written by one case is still on disk for the next.
    app = std::make_unique<App>();
    std::error_code ec;
    // The error_code overload keeps paths that are already absent from throwing.
    for (const char* p : {"game/veyra.exe", "game/SLUS_209.99", "build"}) fs::remove_all(dir / p, ec);
    lay();
  }
  // Points every App path into the scratch folder and creates a one-byte disc image. With the
  // stage set to Ready and no game files, this is the state the "not built" cases expect.
  void lay() {
    app->releaseDir = dir.string();
    app->gameExe = (dir / "game" / "veyra.exe").string();
    app->gameElf = (dir / "game" / "SLUS_209.99").string();
    app->userDir = (dir / "user").string();
    app->logsDir = (dir / "user" / "logs").string();
    app->buildLogsDir = (dir / "build" / "logs").string();
    app->launcherIniPath = (dir / "user" / "launcher.ini").string();
    app->videoIniPath = (dir / "user" / "video.ini").string();
    app->settings.disc = (dir / "Emberfall.iso").string();
    // Without this file the disk facts report the disc as gone. Cases that want the "disc
    // vanished" view delete it on purpose.
    touch(app->settings.disc);
    app->stage = Ready;
  }
  // Runs the cleanup with an error_code, so a failed removal cannot throw out of a destructor.
  ~ViewsFixture() override {
    ImGui::GetIO().UserData = nullptr;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Truncates any existing file and writes one byte. Like every ofstream write here, it fails
  // quietly when the parent folder is missing.
  static void touch(const std::string& path) { std::ofstream(path) << "x"; }
  // Both game files exist and the two commits are equal, which the views read as an up-to-date
  // game. Setting builtFromCommit to anything else afterwards, as several cases do, brings up the
  // rebuild notice instead.
  void built() {
    touch(app->gameExe);
    touch(app->gameElf);
    app->releaseCommit = app->builtFromCommit = "abc";
  }
  // Puts the App into a failed update to 0.2.0 with a script error, so the failure can be checked
  // on each screen.
  void failedUpdate() {
    app->updateStage = UpdateStageFailed;
    app->updateVersion = "0.2.0";
    app->updateNote = {UpdateNoteKind::ScriptError, "0.2.0", "launcher not executable", 0};
  }
  // refreshDiskFacts runs before drawing, so files a setup created or removed show in this same
  // frame and not one later.
  void frame() {
    trace.entries.clear();
    refreshDiskFacts(*app);  // as the frame loop does at each turn
    ui.frame([&] { drawUi(*app); });
  }
  bool shows(const std::string& text) const { return traceShows(trace, text); }
  // Whether the last button or pill with exactly this text (the card's, not a tab's)
  // was drawn enabled; empty when absent.
  std::optional<bool> button(const std::string& text) const {
    std::optional<bool> found;
    for (const auto& e : trace.entries)
      if (e.clickable && e.text == text) found = e.enabled;
    return found;
  }
  // Clicks the last button or pill drawn with this text, as the mouse would.
  void click(const std::string& text) {
    // A frame is drawn first so the trace holds positions from the screen as it is now.
    frame();
    const WidgetTrace::Entry* hit = nullptr;
    for (const auto& e : trace.entries)
      if (e.clickable && e.text == text) hit = &e;
    // A fatal assertion here only returns from this helper, so the calling test goes on with its
    // next lines.
    ASSERT_NE(hit, nullptr) << text;
    // centreOf is evaluated before ui.click runs any frame. That order matters, because frame()
    // clears the entries that hit points into.
    ui.click(centreOf(*hit), [&] { frame(); });
  }
  // Each frame the harness needs goes through frame(), so the trace afterwards shows the screen as
  // the key left it.
  void press(ImGuiKey k) {
    ui.press(k, [&] { frame(); });
  }
  // Tabs until the item with this text has the focus; false when it never comes.
  bool tabTo(const std::string& text) {
    // The condition is tested before the first press, so an item already focused takes no Tab. The
    // cap of 40 presses ends the search when the item is never drawn.
    for (int i = 0; i < 40 && focusedText(trace) != text; ++i) press(ImGuiKey_Tab);
    return focusedText(trace) == text;
  }
  // The content card's scrolling region.
  static ImGuiWindow* card() {
    for (ImGuiWindow* w : GImGui->Windows)
      if ((w->Flags & ImGuiWindowFlags_ChildWindow) && std::string(w->Name).find("##card") != std::string::npos)
        return w;
    return nullptr;
  }
};

}  // namespace

// The status line's colour comes from the kind of outcome the build runner reports.
TEST_F(ViewsFixture, StatusLineColourFollowsItsKind) {
  // The palette's green, amber and red at full alpha, as a vertex holds them.
  struct Case {
    // The outcome whose colour is checked.
    StatusKind kind;
    // The expected colour packed as an ImU32, the form a draw vertex stores.
    ImU32 vertex;
  } cases[] = {{StatusKind::Ready, 0xFFA3E04Fu}, {StatusKind::Stopped, 0xFF5CC3FFu}};
  // Draws a fresh frame and counts the vertices, across every draw list, whose colour equals the
  // given value exactly.
  auto drawnIn = [&](ImU32 colour) {
    frame();
    size_t n = 0;
    for (const ImDrawList* dl : ImGui::GetDrawData()->CmdLists)
      for (const ImDrawVert& v : dl->VtxBuffer) n += v.col == colour;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    // Other widgets may already use the same colour, so the count taken with an empty status is
    // the baseline. The status line only has to add vertices on top of it.
    app->status = {};
    const size_t without = drawnIn(c.vertex);
    // The second member is the duration in seconds, written as "1:15" for 75 in the cases that
    // show it.
    app->status = {c.kind, 75};
    EXPECT_GT(drawnIn(c.vertex), without);
  }
}

// What an activity came to is worded where it is shown: the same outcome
// reads in the language of the moment, whichever language it happened in.
TEST_F(ViewsFixture, OutcomesFollowTheLanguage) {
  struct Case {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
    const char *english, *french;
  };
  const std::vector<Case> cases = {
      {"status",
       [](ViewsFixture& f) {
         // Zero seconds, so the stopped message carries no duration.
         f.app->status = {StatusKind::Stopped, 0};
       },
       "Stopped. Preparing continues from there next time.", "Arrêté. La préparation reprendra à partir de là."},
      {"ready",
       [](ViewsFixture& f) {
         f.built();
         // The 75 seconds read as 1 minute 15 seconds: 75 = 60 + 15 gives "1:15".
         f.app->status = {StatusKind::Ready, 75};
       },
       "The game is ready. Prepared in 1:15.", "Le jeu est prêt. Préparé en 1:15."},
      {"rejection", [](ViewsFixture& f) { f.app->discRejection = DiscRejection::Modified; },
       "This copy differs from the USA disc", "Cette copie diffère du disque américain"},
      {"build failure",
       [](ViewsFixture& f) {
         f.app->stage = Failed;
         f.app->progress.failure = BuildFailure::Exited;
         // The exit code is carried into both languages unchanged.
         f.app->progress.exitCode = 9;
       },
       "The build stopped unexpectedly (exit code 9).", "La préparation s'est arrêtée (code 9)."},
      {"update",
       [](ViewsFixture& f) {
         f.built();
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
         f.app->updateStage = UpdateStageFailed;
         f.app->updateNote = {UpdateNoteKind::DownloadFailed, "0.2.0", "HTTP 404", 0};
       },
       "The download failed: HTTP 404.", "Le téléchargement a échoué : HTTP 404."},
      {"update gone back from",
       [](ViewsFixture& f) {
         f.built();
         // The case never sets the version the player is back on. The "0.1.6" in the expected text
         // comes from what a new App holds.
         f.app->updateVersion = "0.1.7";
         f.app->updateStage = UpdateStageFailed;
         f.app->updateNote = {UpdateNoteKind::RolledBack, "0.1.7", {}, 0};
       },
       "The update to 0.1.7 could not start. You are back on 0.1.6.",
       "La mise à jour vers la version 0.1.7 n'a pas pu démarrer. Vous êtes revenu à la version 0.1.6."},
      {"kept release",
       [](ViewsFixture& f) {
         // Tab 2 is the maintenance tab, where the button to go back to the kept release is drawn.
         f.app->currentTab = 2;
         f.app->keptRelease = "0.1.5";
       },
       "Go back to 0.1.5", "Revenir à la version 0.1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new App in English, so only its own setup differs from the default.
    fresh();
    uiFrench = false;
    c.setup(*this);
    frame();
    EXPECT_TRUE(shows(c.english));
    uiFrench = true;
    frame();
    EXPECT_TRUE(shows(c.french));
    // Checking that the English is gone proves the French text replaces it rather than being drawn
    // beside it.
    EXPECT_FALSE(shows(c.english));
  }
}

TEST_F(ViewsFixture, StatesAgainstWhatIsShown) {
  // One screen state and what it must and must not draw.
  struct Case {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
    // Texts that must appear and texts that must not.
    std::vector<std::string> shown, hidden;
    // Each listed button must be drawn, and its enabled state must match exactly.
    std::vector<std::pair<std::string, bool>> buttons;  // text, enabled
  };
  const std::vector<Case> cases = {
      {"not built",
       [](ViewsFixture&) {},
       {"Your disc is ready", "USA disc (SLUS-20999)  ·  Emberfall.iso"},
       {"Ready to play"},
       {{"Prepare the game", true}}},
      {"built but pending",
       [](ViewsFixture& f) {
         f.built();
         // Even with the game files present, a pending build offers to continue instead of Play.
         f.app->settings.buildPending = true;
       },
       {"Preparing was stopped", "It continues where it left off."},
       {"Ready to play"},
       {{"Continue preparing", true}}},
      {"built",
       [](ViewsFixture& f) { f.built(); },
       {"Ready to play", "F2 opens the settings"},
       {"Your disc is ready"},
       {{"Play", true}}},
      {"game running",
       [](ViewsFixture& f) {
         f.built();
         // Play is still drawn while the game runs, but disabled.
         f.app->gameRunning = true;
       },
       {},
       {},
       {{"Play", false}}},
      {"disc vanished",
       [](ViewsFixture& f) { fs::remove(f.app->settings.disc); },
       {"The disc image is no longer where it was. Select it again."},
       {},
       {{"Select your disc image…", true}}},
      {"status line",
       [](ViewsFixture& f) {
         f.app->status = {StatusKind::Ready, 75};
       },
       {"The game is ready. Prepared in 1:15."},
       {},
       {}},
      {"rebuild notice hides the offer",
       [](ViewsFixture& f) {
         f.built();
         // The built commit no longer matches the release's "abc", which brings up the rebuild
         // notice. The expectations show that this notice takes the place of the update offer.
         f.app->builtFromCommit = "old";
         f.app->releaseVersion = "0.1.6";
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
       },
       {"Version 0.1.6 is installed."},
       {"Version 0.2.0 is available."},
       {{"Rebuild now", true}}},
      {"update offered",
       [](ViewsFixture& f) {
         f.built();
         f.app->releaseVersion = "0.1.6";
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
       },
       {"Version 0.2.0 is available."},
       {},
       {{"Update", true}, {"Open the release page", true}}},
      {"no offer for the same version",
       [](ViewsFixture& f) {
         f.built();
         // The offered version equals the installed one, so no offer text may appear.
         f.app->releaseVersion = "0.2.0";
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
       },
       {},
       {"is available."},
       {}},
      {"failed update offers a retry",
       [](ViewsFixture& f) {
         f.built();
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
         f.app->updateStage = UpdateStageFailed;
         // The error text of the note is shown verbatim next to the retry.
         f.app->updateNote = {UpdateNoteKind::ScriptError, "0.2.0", "the download was cut", 0};
       },
       {"the download was cut"},
       {},
       {{"Try again", true}}},
      {"update downloading",
       [](ViewsFixture& f) {
         f.built();
         f.app->updateStage = Downloading;
         f.app->updateVersion = "0.2.0";
         // 5000000 of 10000000 bytes reads as "5 of 10 MB", each value shown in millions of bytes.
         f.app->updateBytesDone = 5000000;
         f.app->updateBytesTotal = 10000000;
       },
       {"Updating to version 0.2.0…", "Downloading: 5 of 10 MB."},
       {},
       {{"Stop", true}}},
      {"crash report",
       [](ViewsFixture& f) {
         f.built();
         f.app->crashReport = "C:\\crash.txt";
       },
       {"The game closed unexpectedly.", "C:\\crash.txt"},
       {},
       {{"Open crash report", true}, {"Open log", true}}},
      {"crash without report",
       [](ViewsFixture& f) {
         f.built();
         f.app->crashedWithoutReport = true;
         // With no report file, the exit code is the only detail shown.
         f.app->gameExitCode = 3;
       },
       {"exit code 3"},
       {},
       {{"Open log", true}}},
      {"preparing stopped",
       [](ViewsFixture& f) {
         f.app->stage = Failed;
         f.app->progress.failedStep = "compile";
         // A compile step that stopped on "No space left on device" gets the drive-full advice,
         // the same mapping stoppedAdvice gives in the text test below.
         f.app->progress.errorMessage = "No space left on device";
       },
       {"Preparing stopped", "The drive is full. Free some space and try again.", "No space left on device"},
       {},
       {{"Try again", true}, {"Copy details", true}, {"Change disc image", true}}},
      {"preparing",
       [](ViewsFixture& f) {
         f.app->stage = Preparing;
         f.app->building = true;
       },
       {"Preparing the game", "Elapsed "},
       {},
       {{"Stop", true}}},
      {"stopping",
       [](ViewsFixture& f) {
         f.app->stage = Preparing;
         f.app->building = true;
         // A stop already asked for turns the Stop button into a disabled "Stopping…".
         f.app->stopRequested = true;
       },
       {},
       {},
       {{"Stopping…", false}}},
      {"maintenance while building",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->stage = Preparing;
         f.app->building = true;
         // During a build, every maintenance action that changes the game is disabled, but the
         // saves folder can still be opened.
         f.app->keptRelease = "0.1.5";
       },
       {"This is version 0.1.6."},
       {"Preparing the game"},
       {{"Rebuild", false},
        {"Change disc image", false},
        {"Open saves folder", true},
        {"Open build logs", false},
        {"Go back to 0.1.5", false}}},
      {"maintenance with a kept release",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->keptRelease = "0.1.5";
       },
       {"puts it back and restarts the launcher"},
       {},
       {{"Go back to 0.1.5", true}}},
      {"maintenance idle",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         // The logs folder must exist for "Open build logs" to be enabled. With no kept release,
         // no "Go back" text is drawn.
         fs::create_directories(f.app->buildLogsDir);
       },
       {},
       {"Go back"},
       {{"Rebuild", true}, {"Change disc image", true}, {"Open build logs", true}, {"Check for updates", true}}},
      {"maintenance while checking",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->updateCheck->state = UpdateChecking;
       },
       {"This is version 0.1.6. Checking…"},
       {},
       {{"Check for updates", false}}},
      {"manual check failed",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->updateCheck->state = UpdateFailed;
         // Only a check the player started shows its error; the automatic failure in the next case
         // stays silent.
         f.app->updateCheck->manual = true;
         f.app->updateCheck->error = "no route";
       },
       {"This is version 0.1.6. Could not check: no route."},
       {},
       {}},
      {"automatic check failed",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->updateCheck->state = UpdateFailed;
         f.app->updateCheck->error = "no route";
       },
       {"This is version 0.1.6."},
       {"Could not check"},
       {}},
      {"settings borderless",
       [](ViewsFixture& f) {
         f.app->currentTab = 1;
         f.app->video.mode = "borderless";
       },
       {"The monitor's own size."},
       {"Saved."},
       {{"Borderless window", true}, {"Background motion: on", true}}},
      {"welcome",
       [](ViewsFixture& f) { f.app->stage = NoDisc; },
       {"Welcome"},
       {"Play"},
       {{"Select your disc image…", true}, {"Français", true}}},
      {"missing files",
       [](ViewsFixture& f) {
         f.app->stage = Incomplete;
         // The missing item is named as it was stored, backslash included.
         f.app->missingItem = "kit\\python.exe";
       },
       {"The launcher did not find kit\\python.exe next to it."},
       {},
       {}},
      // A failed update is seen on whatever screen the player is on.
      {"update failure on the welcome page",
       [](ViewsFixture& f) {
         f.app->stage = NoDisc;
         // The failure is layered on top of the welcome stage, not in place of it.
         f.failedUpdate();
       },
       {"Welcome", "The update to version 0.2.0 failed.", "launcher not executable"},
       {},
       {}},
      {"update failure on the missing files page",
       [](ViewsFixture& f) {
         f.app->stage = Incomplete;
         f.app->missingItem = "kit";
         f.failedUpdate();
       },
       {"The update to version 0.2.0 failed.", "launcher not executable"},
       {},
       {}},
      {"update failure on the settings tab",
       [](ViewsFixture& f) {
         f.app->currentTab = 1;
         f.failedUpdate();
       },
       {"The update to version 0.2.0 failed."},
       {},
       {}},
      {"update failure on the maintenance tab",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.failedUpdate();
       },
       {"The update to version 0.2.0 failed."},
       {},
       {}},
      {"update failure on the play tab without an offer",
       [](ViewsFixture& f) {
         f.built();
         f.failedUpdate();
       },
       {"Ready to play", "The update to version 0.2.0 failed.", "launcher not executable"},
       {},
       {}},
      {"update failure beside the offer is shown once",
       [](ViewsFixture& f) {
         f.built();
         // Failure and offer together: the detail of the failure stays beside the offer, but its
         // headline is left out so the failure is told once.
         f.failedUpdate();
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
       },
       {"Version 0.2.0 is available.", "launcher not executable"},
       {"The update to version 0.2.0 failed."},
       {{"Try again", true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT failing inside this loop ends the whole test, so later cases are not run after a
    // missing button.
    fresh();
    c.setup(*this);
    frame();
    for (const auto& t : c.shown) EXPECT_TRUE(shows(t)) << t;
    for (const auto& t : c.hidden) EXPECT_FALSE(shows(t)) << t;
    for (const auto& [text, enabled] : c.buttons) {
      const auto state = button(text);
      ASSERT_TRUE(state.has_value()) << text;
      EXPECT_EQ(*state, enabled) << text;
    }
  }
}

TEST_F(ViewsFixture, FrenchTextsFollowTheLanguage) {
  // This sets the interface language, which is shared across tests.
  uiFrench = true;
  built();
  frame();
  EXPECT_TRUE(shows("Prêt à jouer"));
  EXPECT_TRUE(button("Jouer").has_value());
  EXPECT_TRUE(button("Réglages").has_value());
}

// The reason speech cannot be used is said in the interface's language; only
// the system's own message comes as the system gave it.
TEST_F(ViewsFixture, SpeechFailureInTheInterfacesLanguage) {
  app->currentTab = 1;
  app->settings.speech = AutoChoice::On;
  // The kind of failure is translated, but the system's message "Not implemented" passes through
  // unchanged in both languages.
  app->access.speechError = {plat::SpeechFailure::VoiceCannotSpeak, "Not implemented"};
  frame();
  EXPECT_TRUE(shows("No speech service could be used: the speech voice cannot speak (Not implemented)"));
  uiFrench = true;
  frame();
  EXPECT_TRUE(shows("Aucun service vocal n'est utilisable : la voix ne peut pas parler (Not implemented)"));
}

TEST(UiViewsText, TimeLeftAndAdvice) {
  // A negative estimate gives no text at all.
  EXPECT_EQ(timeLeftText(-1), "");
  EXPECT_EQ(timeLeftText(0), "about a minute left");
  // Following the inline notes, 40 stands for 52 s and 50 for 65 s. Anything up to a minute reads
  // "about a minute", and more than that rounds up to whole minutes, so 65 s becomes 2.
  EXPECT_EQ(timeLeftText(40), "about a minute left");  // 52 s
  EXPECT_EQ(timeLeftText(50), "about 2 min left");     // 65 s rounds up
  EXPECT_EQ(timeLeftText(600), "about 13 min left");
  // The advice depends on both the step and the message. The same "does not exist" message points
  // to the disc only when the verify step failed; extract gets the general advice.
  EXPECT_EQ(stoppedAdvice("compile", "No space left"), "The drive is full. Free some space and try again.");
  EXPECT_EQ(stoppedAdvice("verify", "disc.iso does not exist"),
            "The disc image is no longer where it was. Select it again.");
  EXPECT_EQ(stoppedAdvice("extract", "disc.iso does not exist"),
            "Try again. If it stops at the same place, copy the details and send them to us.");
  // Both slash kinds count as separators, and a path ending in one gives an empty name.
  EXPECT_EQ(fileNameOf("C:\\games/disc\\Emberfall.iso"), "Emberfall.iso");
  EXPECT_EQ(fileNameOf("C:\\games\\"), "");
  EXPECT_EQ(fileNameOf("disc.iso"), "disc.iso");
}

TEST_F(ViewsFixture, CopyDetailsPutsTheReportOnTheClipboard) {
  app->stage = Failed;
  app->progress.failedStep = "compile";
  app->progress.errorMessage = "boom";
  // The "Copied" label is timed on uptime. Starting at 100, it still shows at 101.9 and is gone at
  // 102.1, so it lasts about two seconds.
  app->uptime = 100;
  click("Copy details");
  // The clipboard must hold exactly the App's build error report, with nothing added.
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), app->buildErrorReport());
  frame();
  EXPECT_TRUE(button("Copied").has_value());
  app->uptime = 101.9;
  frame();
  EXPECT_TRUE(button("Copied").has_value());
  app->uptime = 102.1;
  frame();
  EXPECT_TRUE(button("Copy details").has_value());
}

TEST_F(ViewsFixture, VideoIniIsWrittenOnEveryModeClick) {
  app->currentTab = 1;
  // The user folder is made first, because a write into a missing folder fails, as the end of this
  // test shows.
  fs::create_directories(dir / "user");
  app->video.mode = "windowed";
  click("Windowed");  // already selected: written anyway
  EXPECT_TRUE(fs::exists(app->videoIniPath));
  EXPECT_TRUE(app->video.videoSaved);
  EXPECT_TRUE(shows("Saved. The game uses it the next time it starts."));

  // The game default is written as its real size while the App keeps "default".
  app->video.width = app->video.height = 0;
  saveVideoSettings(*app);
  VideoSettings written;
  ASSERT_TRUE(written.load(app->videoIniPath));
  EXPECT_EQ(written.width, 640);
  EXPECT_EQ(written.height, 448);
  EXPECT_EQ(app->video.width, 0);

  // A write that fails takes the "Saved." line away.
  app->videoIniPath = (dir / "no such folder" / "video.ini").string();
  click("Full screen");
  // The mode still changes in memory even when the file cannot be written.
  EXPECT_EQ(app->video.mode, "fullscreen");
  EXPECT_FALSE(app->video.videoSaved);
  EXPECT_FALSE(shows("Saved."));
}

TEST_F(ViewsFixture, StopIsDisabledAfterTheFirstClick) {
  app->stage = Preparing;
  app->building = true;
  // Clicking sets the request at once; the label only changes on the following frame.
  click("Stop");
  EXPECT_TRUE(app->stopRequested);
  frame();
  EXPECT_EQ(button("Stopping…"), std::optional<bool>(false));
}

// The disc check, the build, the game and the update's download and install
// exclude one another, in the operations and in every button that starts one.
TEST_F(ViewsFixture, OneActivityAtATime) {
  struct Running {
    const char* name;
    // Each entry turns on one activity, by a flag or by an update stage.
    std::function<void(App&)> start;
  };
  const std::vector<Running> running = {
      {"disc check", [](App& a) { a.discChecking = true; }},
      {"build", [](App& a) { a.building = true; }},
      {"game", [](App& a) { a.gameRunning = true; }},
      {"download", [](App& a) { a.updateStage = Downloading; }},
      {"install", [](App& a) { a.updateStage = Installing; }},
  };
  struct View {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
    // The buttons on this view that would start an activity.
    std::vector<std::string> starters;
  };
  const std::vector<View> views = {
      {"not built", [](ViewsFixture&) {}, {"Prepare the game"}},
      {"disc gone", [](ViewsFixture& f) { fs::remove(f.app->settings.disc); }, {"Select your disc image…"}},
      {"built, rebuild notice",
       [](ViewsFixture& f) {
         f.built();
         f.app->builtFromCommit = "old";
       },
       {"Play", "Rebuild now"}},
      {"update offer",
       [](ViewsFixture& f) {
         f.built();
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
         f.app->updateStage = UpdateStageFailed;
       },
       {"Try again"}},
      {"stopped", [](ViewsFixture& f) { f.app->stage = Failed; }, {"Try again", "Change disc image"}},
      {"maintenance", [](ViewsFixture& f) { f.app->currentTab = 2; }, {"Rebuild", "Change disc image"}},
  };
  for (const View& v : views) {
    fresh();
    v.setup(*this);
    frame();
    // The starters must be enabled while nothing runs. Otherwise a disabled result below would
    // prove nothing.
    for (const auto& b : v.starters) EXPECT_EQ(button(b), std::optional<bool>(true)) << v.name << ": " << b;
    // Saved because the update entries overwrite updateStage, and the update offer view sets it
    // too. Restoring both values and clearing every flag before each entry leaves exactly one
    // activity on.
    const int stage = app->stage, updateStage = app->updateStage;
    for (const Running& r : running) {
      SCOPED_TRACE(std::string(v.name) + " while " + r.name);
      app->stage = stage;
      app->updateStage = updateStage;
      app->discChecking = app->building = app->gameRunning = false;
      r.start(*app);
      frame();
      for (const auto& b : v.starters) {
        const auto state = button(b);
        if (state) {
          // A missing button passes; only one that is drawn must be disabled.
          EXPECT_FALSE(*state) << b;  // a view may also step aside, as Play does for the update progress
        }
      }
      // While any one of the activities runs, a disc check cannot start, whatever view is on
      // screen.
      EXPECT_FALSE(canStart(*app, Activity::DiscCheck));
    }
  }

  // The operations refuse on their own too: nothing is started, nothing reported.
  for (const Running& r : running) {
    SCOPED_TRACE(r.name);
    fresh();
    built();
    r.start(*app);
    // Captured after start, so each expected value is whatever the running activity set. A refused
    // call must leave it untouched.
    const bool checking = app->discChecking, building = app->building, playing = app->gameRunning;
    app->startBuild();
    // Stage still Ready means a refused build moved to neither Preparing nor Failed.
    EXPECT_EQ(app->stage, Ready);
    EXPECT_EQ(app->building, building);
    app->startDiscCheck(app->settings.disc);
    EXPECT_EQ(app->discChecking, checking);
    // A refused disc check reports no rejection.
    EXPECT_EQ(app->discRejection, DiscRejection::None);
    app->launchGame();
    EXPECT_EQ(app->gameRunning, playing);
    EXPECT_EQ(app->gameStartError, "");
    // Every lambda expression has its own closure type, so this comparison skips only the
    // "download" entry, at index 3, when trying startUpdate.
    if (r.start.target_type() != running[3].start.target_type()) {
      const int before = app->updateStage;
      app->startUpdate("v0.2.0", "0.2.0");
      EXPECT_EQ(app->updateStage, before);
    }
  }
}

// While the update script installs, a close request does nothing, also when a
// build runs, and the quit confirmation cannot end the launcher.
TEST_F(ViewsFixture, CloseIsIgnoredWhileInstalling) {
  // With nothing running the close quits at once. A running build asks first, and an install
  // ignores the request even with the build still on.
  EXPECT_EQ(closeRequested(*app), CloseAction::Quit);
  app->building = true;
  EXPECT_EQ(closeRequested(*app), CloseAction::Confirm);
  app->updateStage = Installing;
  EXPECT_EQ(closeRequested(*app), CloseAction::Ignore);
  EXPECT_FALSE(quitAllowed(*app));
  app->quitConfirmOpen = true;
  // Two frames, since a popup asked for in one frame is shown on the next.
  frame();
  frame();
  EXPECT_EQ(button("Stop and quit"), std::optional<bool>(false));
  // Once the update has moved on to Restarting, quitting is allowed again.
  app->updateStage = Restarting;
  EXPECT_TRUE(quitAllowed(*app));
}

// The check's progress and its rejection show where the player started it,
// in both languages, and not on another tab.
TEST_F(ViewsFixture, DiscCheckOutcomeWhereItWasStarted) {
  struct Origin {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
  };
  const std::vector<Origin> origins = {
      {"not built", [](ViewsFixture&) {}},
      {"built", [](ViewsFixture& f) { f.built(); }},
      {"stopped", [](ViewsFixture& f) { f.app->stage = Failed; }},
      {"maintenance", [](ViewsFixture& f) { f.app->currentTab = 2; }},
  };
  for (bool french : {false, true}) {
    for (const Origin& o : origins) {
      SCOPED_TRACE(std::string(o.name) + (french ? " in French" : ""));
      fresh();
      uiFrench = french;
      o.setup(*this);
      // The check records the tab it was started from. The outcome is shown only on that tab.
      app->discCheckTab = app->currentTab;
      app->discChecking = true;
      app->discCheckImage = "/discs/other.iso";
      frame();
      EXPECT_TRUE(shows(french ? "Vérification du disque…" : "Checking the disc…"));
      // The image is named by its file name, not by its full path.
      EXPECT_TRUE(shows("other.iso"));
      app->discChecking = false;
      app->discRejection = DiscRejection::NotAnImage;
      const std::string reason =
          french ? "Ce fichier n'est pas une image disque PS2." : "This file is not a PS2 disc image.";
      // The checker's own output is shown beneath the translated reason.
      app->discCheckOutput = "no volume descriptor";
      frame();
      EXPECT_TRUE(shows(reason));
      EXPECT_TRUE(shows("no volume descriptor"));
      // From maintenance this moves to tab 0; from any other tab it moves to 2.
      app->currentTab = app->currentTab == 2 ? 0 : 2;  // elsewhere it says nothing
      frame();
      EXPECT_FALSE(shows(reason));
    }
  }
  // The language is a shared setting, so it is set back for the tests that follow.
  uiFrench = false;
}

// The game writes video.ini too: the launcher's saves keep what the game
// wrote last for every key the launcher does not edit, and a game run is
// read back.
TEST_F(ViewsFixture, VideoIniKeepsTheGamesLatestValues) {
  fs::create_directories(dir / "user");
  // Loaded from this first version of the file, before the game rewrites it.
  std::ofstream(app->videoIniPath) << "[video]\nsize = 1280x960\nmode = windowed\nframe_rate = game\n";
  ASSERT_TRUE(app->video.load(app->videoIniPath));
  // Meanwhile the game's F2 window changes the frame rate and adds a key.
  std::ofstream(app->videoIniPath) << "[video]\nsize = 1280x960\nmode = windowed\nframe_rate = 60\nvsync = off\n";
  app->currentTab = 1;
  // The click saves the file. The results show the save starts from the file as it is on disk now,
  // not from what was loaded: frame_rate 60 and vsync come from the rewrite.
  click("Full screen");
  VideoSettings written;
  ASSERT_TRUE(written.load(app->videoIniPath));
  EXPECT_EQ(written.mode, "fullscreen");
  EXPECT_EQ(written.frameRate, "60");
  EXPECT_EQ(written.otherKeys["vsync"], "off");
  // The size the launcher does not touch is kept as the file had it.
  EXPECT_EQ(written.width, 1280);

  // After a run the launcher shows what the game left; the game's default
  // size stays "Game default".
  app->video.width = app->video.height = 0;
  std::ofstream(app->videoIniPath) << "[video]\nsize = 640x448\nmode = borderless\nframe_rate = 30\n";
  // The file now holds 640x448, the same size a default save writes, so it reads back as width 0
  // ("Game default").
  reloadVideoAfterGame(app->video, app->videoIniPath);
  EXPECT_EQ(app->video.mode, "borderless");
  EXPECT_EQ(app->video.frameRate, "30");
  EXPECT_EQ(app->video.width, 0);
  // The vsync key from before is gone, because reloading replaces the extra keys with what the
  // file holds instead of adding to them.
  EXPECT_TRUE(app->video.otherKeys.empty());
}

// A widget whose label follows its state keeps the focus when pressed, and
// Tab goes on from it.
TEST_F(ViewsFixture, ChangingLabelsKeepTheFocus) {
  struct Case {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {"motion", [](ViewsFixture& f) { f.app->currentTab = 1; }, "Background motion: on", "Background motion: off"},
      {"update check", [](ViewsFixture& f) { f.app->currentTab = 1; }, "Check for updates at start: on",
       "Check for updates at start: off"},
      {"copy details", [](ViewsFixture& f) { f.app->stage = Failed; f.app->uptime = 1000; }, "Copy details", "Copied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.setup(*this);
    frame();
    // Stops here when the item cannot be reached, since the presses below would then test the
    // wrong widget.
    ASSERT_TRUE(tabTo(c.before));
    press(ImGuiKey_Enter);
    EXPECT_EQ(focusedText(trace), c.after);
    press(ImGuiKey_Tab);
    // Tab must land on some other drawn item, not lose the focus or stay put.
    EXPECT_NE(focusedText(trace), "");
    EXPECT_NE(focusedText(trace), c.after);
  }
  // Stop turns into a disabled "Stopping…": the keyboard still moves on. The
  // item focused last above has gone from the screen now.
  fresh();
  app->stage = Preparing;
  app->building = true;
  frame();
  // Two frames are drawn before tabbing starts.
  frame();
  ASSERT_TRUE(tabTo("Stop")) << focusedText(trace);
  press(ImGuiKey_Enter);
  EXPECT_TRUE(app->stopRequested);
  // The focused Stop has become a disabled "Stopping…"; Tab must still find an item.
  press(ImGuiKey_Tab);
  EXPECT_NE(focusedText(trace), "");
}

// Enter alone presses the screen's default button, given anew each time its
// view appears, never an item the mouse clicked earlier.
TEST_F(ViewsFixture, EnterPressesTheDefaultButtonOnly) {
  app->currentTab = 1;
  fs::create_directories(dir / "user");
  // The mouse click leaves Windowed as the last item used.
  click("Windowed");
  app->video.mode = "fullscreen";  // changed by other means
  press(ImGuiKey_Enter);
  // Enter must not press Windowed a second time: the mode set by other means stays.
  EXPECT_EQ(app->video.mode, "fullscreen");  // Settings has no default button

  press(ImGuiKey_Escape);  // back to Play, whose default is "Prepare the game"
  ASSERT_EQ(app->currentTab, 0);
  frame();  // the focus given in the frame a view appears shows from the next
  // The default button is focused again each time the Play view appears.
  EXPECT_EQ(focusedText(trace), "Prepare the game");
  press(ImGuiKey_Enter);
  EXPECT_EQ(app->stage, Failed);  // the build was asked for (and cannot start here)
  frame();
  // The failed view that followed gets its own default, "Try again".
  EXPECT_EQ(focusedText(trace), "Try again");

  // What's new has no default button: Enter does not reach the one under it.
  fresh();
  app->whatsNewText = "- one";
  app->whatsNewOpen = true;
  // Two frames, so the popup opened in the first is on screen before Enter.
  frame();
  frame();
  press(ImGuiKey_Enter);
  // Stage still Ready shows Enter did not reach "Prepare the game" under the popup.
  EXPECT_EQ(app->stage, Ready);
}

// Escape with the resolution list open closes the list and stays on Settings.
TEST_F(ViewsFixture, EscapeClosesOnlyTheResolutionList) {
  app->currentTab = 1;
  frame();
  ASSERT_TRUE(tabTo("Borderless window"));
  // The resolution list comes right after "Borderless window" in the Tab order.
  press(ImGuiKey_Tab);  // the resolution list
  press(ImGuiKey_Enter);
  // Enter on the list must have opened its popup.
  ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
  press(ImGuiKey_Escape);
  EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
  EXPECT_EQ(app->currentTab, 1);
  // Only the second Escape leaves Settings for Play.
  press(ImGuiKey_Escape);
  EXPECT_EQ(app->currentTab, 0);
}

// Every screen, in both languages and at scales 1 and 2, fits between the
// header and the footer from the smallest window up; a taller view scrolls.
// So it does with the text at twice its size in the smallest window.
TEST_F(ViewsFixture, EveryScreenFitsAboveTheFooter) {
  struct Screen {
    const char* name;
    std::function<void(ViewsFixture&)> setup;
  };
  const std::vector<Screen> screens = {
      {"welcome",
       [](ViewsFixture& f) {
         f.app->stage = NoDisc;
         f.app->discRejection = DiscRejection::NotAnImage;
         f.app->discCheckOutput = "no volume descriptor";
       }},
      {"not built, offer and crash",
       [](ViewsFixture& f) {
         fs::remove(f.app->settings.disc);
         f.app->updateCheck->state = UpdateAvailable;
         f.app->updateCheck->latestVersion = "0.2.0";
         f.app->crashReport = "/crash.txt";
         f.app->status = {StatusKind::Stopped, 0};
       }},
      {"built, rebuild, crash",
       [](ViewsFixture& f) {
         f.built();
         f.app->builtFromCommit = "old";
         f.app->whatsNewText = "- one";
         f.app->crashReport = "/crash.txt";
       }},
      {"built, update downloading",
       [](ViewsFixture& f) {
         f.built();
         f.app->updateStage = Downloading;
         f.app->crashedWithoutReport = true;
       }},
      {"stopped",
       [](ViewsFixture& f) {
         f.app->stage = Failed;
         // A 300-character error message stretches the stopped view.
         f.app->progress.errorMessage = std::string(300, 'x');
         f.app->discRejection = DiscRejection::NotAnImage;
       }},
      {"preparing",
       [](ViewsFixture& f) {
         f.app->stage = Preparing;
         f.app->building = true;
       }},
      {"settings",
       [](ViewsFixture& f) {
         f.app->currentTab = 1;
         f.app->video.videoSaved = true;
       }},
      {"maintenance",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->discCheckTab = 2;
         f.app->discRejection = DiscRejection::NotAnImage;
       }},
      {"maintenance, portable on a read-only stick",
       [](ViewsFixture& f) {
         f.app->currentTab = 2;
         f.app->portable = true;
         f.app->userDirWritable = false;
         // A long path with spaces and a non-ASCII letter tests how the maintenance tab wraps.
         f.app->userDir = "/run/media/player/CLÉ USB/Jeux/Morvane-0.1.6/user";
       }},
  };
  struct Pass {
    // The interface scale and the text scale of one pass.
    float scale, textScale;
    std::vector<ImVec2> sizes;
  };
  const std::vector<ImVec2> sizes = {{980, 700}, {1120, 760}, {980, 640}, {1920, 1080}};
  // Scales 1 and 2 each cover the four window sizes. The doubled text scale is tried only at the
  // smallest window, 980x700.
  const Pass passes[] = {{1, 1, sizes}, {2, 1, sizes}, {1, 2, {{980, 700}}}};
  for (const Pass& pass : passes) {
    const float scale = pass.scale;
    ui.reset(scale);
    uiTextScale = pass.textScale;
    // The trace is attached again after the reset, as the fixture's constructor did.
    ImGui::GetIO().UserData = &trace;
    for (bool french : {false, true}) {
      for (const ImVec2& base : pass.sizes) {
        // Window sizes are multiplied by the scale, so at scale 2 the 980x700 window becomes
        // 1960x1400.
        const ImVec2 size(base.x * scale, base.y * scale);
        ImGui::GetIO().DisplaySize = size;
        for (const Screen& sc : screens) {
          SCOPED_TRACE(testing::Message() << sc.name << " at " << size.x << "x" << size.y << " scale " << scale
                                          << " text " << pass.textScale << (french ? " in French" : ""));
          fresh();
          uiFrench = french;
          sc.setup(*this);
          frame();
          // Drawn twice before measuring, the same way other tests give a popup or focus its frame
          // to appear.
          frame();
          ImGuiWindow* region = card();
          ASSERT_NE(region, nullptr);
          // Starts at the window's bottom and is lowered to the top of the highest footer link.
          float footerTop = size.y;
          for (const auto& e : trace.entries)
            if (e.text.size() > 3 && e.text.compare(e.text.size() - 3, 3, "›") == 0)
              footerTop = std::min(footerTop, e.min.y);  // the footer's links
          EXPECT_LE(region->Pos.y + region->Size.y, footerTop);
          // Nothing the card draws may be clipped to a rectangle below the footer's top.
          for (const ImDrawCmd& cmd : region->DrawList->CmdBuffer) EXPECT_LE(cmd.ClipRect.w, footerTop);
          // Scrolled to its end, the card shows its last button inside it.
          ImGui::SetScrollY(region, region->ScrollMax.y);
          frame();
          for (const auto& e : trace.entries) {
            // Only clickable items whose top lies between the card's top and the footer are
            // checked. They must end within the card's bottom, with one pixel to spare.
            if (e.clickable && e.min.y >= region->Pos.y && e.min.y < footerTop) {
              EXPECT_LE(e.max.y, region->Pos.y + region->Size.y + 1) << e.text;
            }
          }
        }
      }
    }
  }
  uiFrench = false;
}

// A view taller than the card scrolls with the wheel and follows the focus.
TEST_F(ViewsFixture, TallViewScrollsWithWheelAndFocus) {
  ImGui::GetIO().DisplaySize = ImVec2(980, 640);
  uiFrench = true;
  app->currentTab = 1;
  frame();
  frame();
  ImGuiWindow* region = card();
  ASSERT_NE(region, nullptr);
  // French settings at 980x640 are taller than the card; without scroll room the checks below
  // would prove nothing.
  ASSERT_GT(region->ScrollMax.y, 0);
  ui.mouseAt(ImVec2(region->Pos.x + 100, region->Pos.y + 100));
  // A negative vertical wheel value scrolls down, so the scroll must grow.
  ImGui::GetIO().AddMouseWheelEvent(0, -3);
  frame();
  frame();
  EXPECT_GT(region->Scroll.y, 0);
  ImGui::SetScrollY(region, 0);
  frame();
  // The item is near the end of the view, so reaching it by Tab must scroll the card down.
  ASSERT_TRUE(tabTo("Vérifier les mises à jour au démarrage : oui"));
  EXPECT_GT(region->Scroll.y, 0);
  for (const auto& e : trace.entries) {
    if (e.text == "Vérifier les mises à jour au démarrage : oui") {
      EXPECT_LE(e.max.y, region->Pos.y + region->Size.y);
    }
  }
  uiFrench = false;
}

// Whatever changes on screen without a window event changes the picture's
// digest: each field the views draw from, changed in turn on a view that shows
// it. A field left out of its activity's digest part leaves the screen stale
// until the next click.
TEST_F(ViewsFixture, EveryChangeOnScreenChangesTheDigest) {
  // Texts, enabled and selected states, in drawing order.
  auto picture = [&] {
    frame();
    std::string out;
    for (const auto& e : trace.entries) out += e.text + (e.enabled ? "|" : "|off|") + (e.selected ? "sel|" : "|");
    return out;
  };
  // Returns a setup that only switches to the given tab.
  auto onTab = [](int tab) { return [tab](ViewsFixture& f) { f.app->currentTab = tab; }; };
  auto preparing = [](ViewsFixture& f) {
    f.app->stage = Preparing;
    f.app->building = true;
    // A single verify step running at 10 percent, so state and percent changes have something to
    // show.
    f.app->progress.steps = {{.key = "verify", .state = StepState::Running, .percent = 10, .weight = 1}};
  };
  auto built = [](ViewsFixture& f) { f.built(); };
  // clang-format off
  const struct {
    // Label of the App field the case changes.
    const char* field;
    // view puts the App on a screen that shows the field; change then alters only that field.
    std::function<void(ViewsFixture&)> view, change;
  } cases[] = {
    {"the disc image on disk",     onTab(0),  [](ViewsFixture& f) { fs::remove(f.app->settings.disc); }},
    {"the game's files on disk",   onTab(0),  [](ViewsFixture& f) { f.built(); }},
    {"the build logs on disk",     onTab(2),  [](ViewsFixture& f) { fs::create_directories(f.app->buildLogsDir); }},
    {"stage",                      onTab(0),  [](ViewsFixture& f) { f.app->stage = Failed; }},
    {"currentTab",                 onTab(0),  [](ViewsFixture& f) { f.app->currentTab = 2; }},
    {"missingItem",                [](ViewsFixture& f) { f.app->stage = Incomplete; },
                                              [](ViewsFixture& f) { f.app->missingItem = "kit"; }},
    {"discChecking",               onTab(0),  [](ViewsFixture& f) { f.app->discChecking = true; }},
    {"discCheckImage",             [](ViewsFixture& f) { f.app->discChecking = true; },
                                              [](ViewsFixture& f) { f.app->discCheckImage = "/b/Other.iso"; }},
    {"discRejection",              onTab(0),  [](ViewsFixture& f) { f.app->discRejection = DiscRejection::NotAnImage; }},
    {"discCheckOutput",            [](ViewsFixture& f) { f.app->discRejection = DiscRejection::NotAnImage; },
                                              [](ViewsFixture& f) { f.app->discCheckOutput = "line"; }},
    {"settings.disc",              built,     [](ViewsFixture& f) { f.app->settings.disc += ".moved"; }},
    {"settings.buildPending",      onTab(0),  [](ViewsFixture& f) { f.app->settings.buildPending = true; }},
    {"building",                   onTab(0),  [](ViewsFixture& f) { f.app->building = true; }},
    {"stopRequested",              preparing, [](ViewsFixture& f) { f.app->stopRequested = true; }},
    {"a step's state",             preparing, [](ViewsFixture& f) { f.app->progress.steps[0].state = StepState::Done; }},
    {"a step's percent",           preparing, [](ViewsFixture& f) { f.app->progress.steps[0].percent = 55; }},
    {"progress.failedStep",        [](ViewsFixture& f) { f.app->stage = Failed; },
                                              [](ViewsFixture& f) { f.app->progress.failedStep = "compile"; }},
    {"progress.errorMessage",      [](ViewsFixture& f) { f.app->stage = Failed; },
                                              [](ViewsFixture& f) { f.app->progress.errorMessage = "broke"; }},
    {"status",                     onTab(0),  [](ViewsFixture& f) { f.app->status.kind = StatusKind::Stopped; }},
    {"crashReport",                built,     [](ViewsFixture& f) { f.app->crashReport = "/c/crash.txt"; }},
    {"crashedWithoutReport",       built,     [](ViewsFixture& f) { f.app->crashedWithoutReport = true; }},
    {"gameStartError",             built,     [](ViewsFixture& f) { f.app->gameStartError = "no exe"; }},
    {"gameRunning",                built,     [](ViewsFixture& f) { f.app->gameRunning = true; }},
    {"updateStage",                built,     [](ViewsFixture& f) { f.app->updateStage = Installing; }},
    {"updateVersion",              [](ViewsFixture& f) { f.app->updateStage = Installing; },
                                              [](ViewsFixture& f) { f.app->updateVersion = "0.3.0"; }},
    {"updateStep",                 [](ViewsFixture& f) { f.app->updateStage = Installing; },
                                              [](ViewsFixture& f) { f.app->updateStep = "extract"; }},
    {"updateBytesDone",            [](ViewsFixture& f) { f.app->updateStage = Downloading;
                                                         f.app->updateBytesTotal = 50000000; },
                                              [](ViewsFixture& f) { f.app->updateBytesDone = 20000000; }},
    {"the release check's state",  built,     [](ViewsFixture& f) { f.app->updateCheck->state = UpdateAvailable;
                                                                    f.app->updateCheck->latestVersion = "0.4.0"; }},
    {"the release check's error",  [](ViewsFixture& f) { f.app->currentTab = 2; f.app->updateCheck->manual = true;
                                                         f.app->updateCheck->state = UpdateFailed; },
                                              [](ViewsFixture& f) { f.app->updateCheck->error = "HTTP 500"; }},
    {"releaseVersion",             [](ViewsFixture& f) { f.built(); f.app->builtFromCommit = "old"; },
                                              [](ViewsFixture& f) { f.app->releaseVersion = "0.1.9"; }},
    {"builtFromCommit",            built,     [](ViewsFixture& f) { f.app->builtFromCommit = "old"; }},
    {"whatsNewText",               onTab(0),  [](ViewsFixture& f) { f.app->whatsNewText = "- New."; }},
    {"quitConfirmOpen",            preparing, [](ViewsFixture& f) { f.app->quitConfirmOpen = true; }},
    {"a preflight finding",        onTab(0),  [](ViewsFixture& f) { f.app->diagnosis.preflight.findings.push_back(
                                                                    {.id = PreflightId::Memory, .have = 1, .need = 9}); }},
    {"a dismissed warning",        [](ViewsFixture& f) { refreshPreflight(*f.app);  // measured first, then added to
                                                         f.app->diagnosis.preflight.findings.push_back(
                                                           {.id = PreflightId::Memory, .have = 1, .need = 9}); },
                                              [](ViewsFixture& f) { dismissFinding(*f.app, PreflightId::Memory); }},
    {"the build's likely cause",   [](ViewsFixture& f) { f.app->stage = Failed; },
                                              [](ViewsFixture& f) { f.app->diagnosis.buildCause = FailureCause::DiskFull; }},
    {"the disc's likely cause",    [](ViewsFixture& f) { f.app->discRejection = DiscRejection::NotAnImage; },
                                              [](ViewsFixture& f) { f.app->diagnosis.discCause = FailureCause::OutOfMemory; }},
    {"the stall",                  preparing, [](ViewsFixture& f) { f.app->diagnosis.stall.stalled = true; }},
    {"the problem report's list",  onTab(2),  [](ViewsFixture& f) { f.app->diagnosis.report.open = true;
                                                                    f.app->diagnosis.report.members = {{"a.txt", "x", 1}}; }},
    {"the saved problem report",   onTab(2),  [](ViewsFixture& f) { f.app->diagnosis.report.savedPath = "/d/r.zip"; }},
    {"the file check's finding",   onTab(2),  [](ViewsFixture& f) { f.app->repair.stage = FileCheckStage::Done;
                                                                    f.app->repair.result = {{"CHANGELOG.md"}, {}, 3}; }},
    {"the language",               onTab(0),  [](ViewsFixture&) { uiFrench = true; }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    fresh();
    uiFrench = false;
    c.view(*this);
    // The picture and the digest are both taken from the view before the change.
    const std::string before = picture();
    const size_t digestBefore = pictureDigest(*app);
    c.change(*this);
    refreshDiskFacts(*app);  // as the loop's next turn does
    // The digest is taken after the change but before any frame is drawn. It must notice the
    // change from App state alone.
    const size_t digestAfter = pictureDigest(*app);
    // The first frame after the change is not compared, since a popup asked for then only shows on
    // the following one.
    picture();  // a popup asked for opens on this frame and shows on the next
    const std::string after = picture();
    // Guards the case itself: a change that draws no differently would make the digest check
    // empty.
    ASSERT_NE(before, after) << "the case changes nothing on screen";
    EXPECT_NE(digestBefore, digestAfter);
    app->building = false;
    // Popups belong to the ImGui context, which outlives fresh(). They are closed by hand so the
    // next case starts without one.
    if (GImGui->OpenPopupStack.Size > 0) ImGui::ClosePopupToLevel(0, false);
  }
  uiFrench = false;
}

// Installed by a distribution's package: no update check or its switch, and
// where the release folder takes no writes, where the game is prepared; in
// both languages.
TEST_F(ViewsFixture, PackagedInstall) {
  struct Case {
    const char* name;
    bool french, readOnly;
    int tab;
    std::vector<std::string> shown, hidden;
  };
  const std::string game = "/home/player/.local/share/Morvane/game";
  const std::vector<Case> cases = {
      {"maintenance",
       false,
       false,
       2,
       {"This is version 0.1.6. New versions come with your system's packages."},
       {"Check for updates", "read-only"}},
      {"settings", false, false, 1, {"Background motion: on"}, {"Check for updates at start", "It only asks GitHub"}},
      {"maintenance, read-only",
       false,
       true,
       2,
       {"The launcher's folder cannot be written to, so the game is prepared in " + game + "."},
       {}},
      {"maintenance, read-only, French",
       true,
       true,
       2,
       {"Le dossier du lanceur est en lecture seule : le jeu est préparé dans " + game + ".",
        "Les nouvelles versions viennent avec les paquets du système."},
       {"Vérifier les mises à jour"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    uiFrench = c.french;
    // Turning off self-update removes the update check and its switch.
    app->selfUpdate = false;
    // With the release folder not writable, maintenance names the folder where the game is
    // prepared, given by gameDir.
    app->releaseWritable = !c.readOnly;
    app->gameDir = game;
    app->currentTab = c.tab;
    frame();
    for (const auto& t : c.shown) EXPECT_TRUE(shows(t)) << t;
    for (const auto& t : c.hidden) EXPECT_FALSE(shows(t)) << t;
    if (c.tab == 2) {
      // A packaged install can still rebuild the game.
      EXPECT_EQ(button(c.french ? "Reconstruire" : "Rebuild"), std::optional<bool>(true));
    }
  }
  uiFrench = false;
}
