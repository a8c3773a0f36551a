// Puts the launcher's window into each screen by hand and saves a picture of
// it, so the look can be compared with the design without preparing a game.
// Usage: ui_screens <output folder> [ui scale] [width height] [--only name,name...]
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.h"
#include "app/headless.h"
#include "app/window.h"
#include "picker_folder.h"
#include "plat/listing.h"
#include "plat/text.h"
#include "ui/disc_picker.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

// Each entry is one picture: setup is run on a fresh App, the name becomes the file name and the
// "--only" key, and the other fields are applied after setup, so a setup cannot change them.
struct Screen {
  const char* name;
  std::function<void(App&)> setup;
  // Given to app.uptime and drawBackground on every frame; "motion-off-a" and "motion-off-b"
  // differ only by 3.0 against 11.0, showing the background at two moments.
  double uptime = 3.0;
  bool motion = true;
  bool scrollCard = false;  // the card's view scrolled to its end, for rows below the fold
};

// Creates any missing parent folders and then an empty file; opening with "wb" also empties a file
// left by an earlier run.
void touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  if (FILE* f = plat::openFile(plat::pathToUtf8(p), "wb")) std::fclose(f);
}

// A folder as players keep theirs, with names in several scripts; the images
// take their sizes without their bytes.
fs::path pickerFolder(const fs::path& out) {
  // The folder name goes through pathFromUtf8 so the accented name reaches the file system as
  // UTF-8 text; create_directories below also creates this folder itself.
  fs::path dir = out / "picker" / plat::pathFromUtf8("Jeux vidéo");
  for (const char* folder : {"Документы", "東京", "עברית", "العربية"})
    fs::create_directories(dir / plat::pathFromUtf8(folder));
  // The sizes run from 10 bytes to past 4 GiB, with 2147483648 exactly 2^31, so the listing
  // formats sizes that 32 bits cannot hold.
  const std::pair<const char*, uintmax_t> files[] = {{"Emberfall (USA).iso", 4509715660ull},
                                                     {"Emberfall (USA) (Track 1).bin", 734003200ull},
                                                     {"Emberfall (USA).cue", 212},
                                                     {"Édition spéciale.iso", 3900000000ull},
                                                     {"Δίσκος παιχνιδιού.iso", 2147483648ull},
                                                     {"ゲーム ディスク.iso", 1288490188ull},
                                                     {"Игра.bin", 52428800ull},
                                                     {"notes.txt", 10}};
  // touch makes each file empty and resize_file then gives it its length without writing data.
  for (const auto& [name, size] : files) {
    touch(dir / plat::pathFromUtf8(name));
    // Errors are held in ec and not checked: if resizing fails, the file stays empty and the run
    // continues.
    std::error_code ec;
    fs::resize_file(dir / plat::pathFromUtf8(name), size, ec);
  }
  return dir;
}

}  // namespace

int main(int argc, char** argv) {
  // "--only" with a list of screen names takes just those pictures.
  std::string only;
  // Stops at i + 1 < argc so that "--only" is taken only when a value follows it.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--only") {
      // Commas on both sides make the find below match whole names only: ",picker," is not found
      // in ",picker-big,".
      only = "," + std::string(argv[i + 1]) + ",";
      // Cutting argc hides "--only" and everything after it from the positional checks. For "out
      // 1.5 --only a,b", argc goes from 5 to 3: the scale is read, and no width or height is.
      argc = i;
      break;
    }
  }
  // Also reached when "--only" comes straight after the program name, because argc then becomes 1.
  if (argc < 2) {
    std::fprintf(stderr, "usage: ui_screens <output folder> [ui scale] [width height]\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out);
  const fs::path release = out / "release";
  std::string error;
  // A window size other than the default shows how the screens fit a small window.
  const int width = argc > 4 ? std::atoi(argv[3]) : 1120, height = argc > 4 ? std::atoi(argv[4]) : 760;
  // The third argument, when given, is the ui scale passed to openWindow; atof returns 0 for text
  // that is not a number.
  if (!openWindow("Veyra Launcher", width, height, argc > 2 ? float(std::atof(argv[2])) : 1.0f, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  resetDarkColors();
  loadFonts();

  // The disc is an empty file: the screens use only its path.
  const std::string disc = plat::pathToUtf8(out / "discs" / "Emberfall (USA).iso");
  touch(out / "discs" / "Emberfall (USA).iso");
  // Sets up the Ready stage with every path inside out. The game folder is deleted on every call,
  // so files from an earlier screen that used built = true are gone, and only a built call creates
  // the two files again.
  auto prepared = [&](App& app, bool built) {
    app.stage = Ready;
    app.releaseDir = plat::pathToUtf8(release);
    app.gameExe = plat::pathToUtf8(release / "game" / "veyra.exe");
    app.gameElf = plat::pathToUtf8(release / "game" / "SLUS_209.99");
    app.userDir = plat::pathToUtf8(out / "user");
    app.settings.disc = disc;
    // Both commits get the same value; "play-rebuild" later changes builtFromCommit to make them
    // differ.
    app.releaseCommit = app.builtFromCommit = "0123456789abcdef0123456789abcdef01234567";
    std::error_code ec;
    fs::remove_all(release / "game", ec);
    if (built) {
      touch(release / "game" / "veyra.exe");
      touch(release / "game" / "SLUS_209.99");
    }
  };
  // The progress is reset to a start 1900 seconds ago, and every line is fed with a time 400
  // seconds ago, so the picture shows a build that has run for some time with several steps behind
  // it.
  auto preparing = [&](App& app) {
    prepared(app, false);
    app.stage = Preparing;
    app.building = true;
    const double now = plat::nowSeconds();
    app.progress.reset(now - 1900);
    for (const char* line : {"SKIP verify", "DONE extract x 42.5", "PROGRESS configure", "DONE configure x 760",
                             "DONE tools x 75", "DONE recompile x 61", "PROGRESS packs", "DONE packs x 540",
                             "PROGRESS compile", "PERCENT compile 37"})
      app.progress.feed(line, now - 400);
  };
  // A kit that asks for more than any machine has: one finding that blocks, one that warns.
  touch(out / "greedy-kit" / "kit_manifest.json");
  // Overwrites the empty manifest that touch just made; touch is what created the greedy-kit
  // folder.
  if (FILE* f = plat::openFile(plat::pathToUtf8(out / "greedy-kit" / "kit_manifest.json"), "wb")) {
    std::fputs("{\"needs\": {\"buildSpaceGB\": 900000, \"gameSpaceGB\": 900000, \"memoryGB\": 900000}}\n", f);
    std::fclose(f);
  }
  auto preflight = [&](App& app) {
    prepared(app, false);
    app.kitDir = plat::pathToUtf8(out / "greedy-kit");
    fs::create_directories(release);  // free space is measured on a folder that is there
  };
  // The stage stays Failed and the failed step and error text are set by hand; buildCause is set
  // directly, so nothing in the picture comes from reading that message.
  auto failedWithCause = [&](App& app) {
    prepared(app, false);
    app.stage = Failed;
    app.progress.failedStep = "compile";
    app.progress.errorMessage = "cc1plus: out of memory allocating 65536 bytes after a total of 1811939328 bytes";
    app.diagnosis.buildCause = FailureCause::OutOfMemory;
  };
  // Builds on preparing and marks the stall with the last news 7 * 60 + 12 = 432 seconds ago.
  auto stalled = [&](App& app) {
    preparing(app);
    app.diagnosis.stall.stalled = true;
    app.diagnosis.stall.lastNewsAt = plat::nowSeconds() - 7 * 60 - 12;
  };
  // launcher.ini is created before collectProblemReport runs, so the report can find the path it
  // is given.
  auto reportList = [&](App& app) {
    prepared(app, true);
    app.currentTab = 2;
    app.launcherIniPath = plat::pathToUtf8(out / "user" / "launcher.ini");
    touch(out / "user" / "launcher.ini");
    app.diagnosis.report.open = true;
    app.diagnosis.report.members = collectProblemReport(app, statusJsonLine(app));
  };
  const std::string pickerDir = plat::pathToUtf8(pickerFolder(out));
  // A user folder with a few backups, as a season of play leaves it.
  const std::pair<const char*, uintmax_t> backupFiles[] = {{"saves_2026-12-13_18-42-07_0.1.6_manual.zip", 412000},
                                                           {"saves_2026-12-12_21-05-44_0.1.6_first-run.zip", 398000},
                                                           {"saves_2026-12-12_20-58-13_0.1.5_update.zip", 396500},
                                                           {"saves_2026-12-01_09-12-30_0.1.5_restore.zip", 8200}};
  // The backups go in out/user/backups, the user folder that prepared sets, and get their sizes
  // the same way as the picker files.
  for (const auto& [name, size] : backupFiles) {
    const fs::path file = out / "user" / "backups" / name;
    touch(file);
    std::error_code ec;
    fs::resize_file(file, size, ec);
  }
  auto maintenance = [&](App& app) {
    prepared(app, true);
    app.currentTab = 2;
  };
  // Based on maintenance, so the Steam rows appear on tab 2; last.accounts is always 1.
  auto steamRows = [&](App& app, bool installed, SteamOutcomeKind last) {
    maintenance(app);
    app.steam.lookedFor = true;
    app.steam.installed = installed;
    app.steam.last.kind = last;
    app.steam.last.accounts = 1;
  };
  // Wine's voice answers so: the words of SAPI's refusal as the setting shows them.
  auto speechRefused = [&](App& app) {
    prepared(app, true);
    app.currentTab = 1;
    app.settings.speech = AutoChoice::On;
    app.access.speechError = {plat::SpeechFailure::VoiceCannotSpeak, "Not implemented"};
  };
  // An antivirus program took one file and a half-finished copy left two different.
  auto damagedFiles = [&](App& app) {
    // The file check is set straight to Done with a fixed result; no files are checked.
    maintenance(app);
    app.repair.stage = FileCheckStage::Done;
    app.repair.result = {{"CHANGELOG.md"}, {"veyra-launcher", "source/tools/veyra_build.py"}, 214};
  };
  // Focused at the top of the list and at its end: between them, every name shows.
  // A folder of 10,000 images with mixed names, made once.
  const fs::path bigDir = out / "picker-big" / "Images";
  // The check works because index 0 of makePickerFolder is "Disc 1.iso" (0 / 8 + 1 = 1, pattern
  // 0). If other files are removed but that one is kept, the folder is not made again.
  if (!fs::exists(bigDir / "Disc 1.iso")) makePickerFolder(bigDir, 10000);
  // open is set before discPickerEnter; the loop then polls every 10 ms until the reading thread
  // is done. There is no time limit, so a read that never ends hangs the run.
  auto picker = [&](App& app, const std::string& dir, const char* focus) {
    app.stage = NoDisc;
    app.discPicker.places = plat::discPlaces();
    app.discPicker.open = true;
    discPickerEnter(app.discPicker, dir, focus);
    // The folder is read on a thread: the picture shows it read.
    while (app.discPicker.reading) {
      SDL_Delay(10);
      pollDiscPicker(app.discPicker, plat::nowSeconds());
    }
  };
  // Holds Markdown headings, a list, a link, bold and inline code, so the whats-new text uses each
  // of these forms.
  const std::string whatsNew =
      "### Fixes\n- The [time left](https://example.invalid) no longer jumps back.\n  It follows the **whole** build.\n\n"
      "### New\n- A `--screens` tour for the pictures.\n- French texts everywhere.";

  // One screen a line where its set-up is short.
  // clang-format off
  const Screen screens[] = {
      {"welcome", [](App& a) { a.stage = NoDisc; }},
      {"welcome-fr", [](App& a) { a.stage = NoDisc; uiFrench = true; }},
      {"welcome-dialog", [](App& a) { a.stage = NoDisc; a.fileDialog = std::make_shared<plat::FileDialogAnswer>(); }},
      {"welcome-dialog-fr",
       [](App& a) {
         a.stage = NoDisc;
         a.fileDialog = std::make_shared<plat::FileDialogAnswer>();
         uiFrench = true;
       }},
      {"picker", [&](App& a) { picker(a, pickerDir, ""); }},
      {"picker-fr", [&](App& a) { picker(a, pickerDir, "ゲーム ディスク.iso"); uiFrench = true; }},
      {"picker-big", [&](App& a) { picker(a, plat::pathToUtf8(bigDir), "Disc 700.iso"); }},
      {"picker-big-fr",
       [&](App& a) {
         picker(a, plat::pathToUtf8(bigDir), "משחק 1250.iso");
         uiFrench = true;
       }},
      {"welcome-checking",
       [&](App& a) {
         a.stage = NoDisc;
         a.discChecking = true;
         a.discCheckImage = disc;
       }},
      {"welcome-rejected",
       [](App& a) {
         a.stage = NoDisc;
         a.discRejection = DiscRejection::AnotherGame;
         a.discCheckOutput = "found SLES-51234";
       }},
      {"missing-files",
       [&](App& a) {
         a.stage = Incomplete;
         // A Windows-style path is used whatever platform runs this, because the screen only draws
         // the text.
         a.missingItem = "kit\\python\\python.exe";
         a.releaseDir = "C:\\Games\\Veyra Launcher";
       }},
      {"quit",
       [&](App& a) {
         prepared(a, false);
         a.quitConfirmOpen = true;
       }},
      {"whats-new",
       [&](App& a) {
         prepared(a, true);
         a.whatsNewText = whatsNew;
         a.whatsNewVersion = "0.1.6";
         a.whatsNewOpen = true;
       }},
      {"motion-off-a", [](App& a) { a.stage = NoDisc; }, 3.0, false},
      {"motion-off-b", [](App& a) { a.stage = NoDisc; }, 11.0, false},
      {"motion-on-b", [](App& a) { a.stage = NoDisc; }, 11.0, true},
      {"play-ready", [&](App& a) { prepared(a, false); }},
      {"play-ready-fr",
       [&](App& a) {
         prepared(a, false);
         uiFrench = true;
       }},
      {"play-built",
       [&](App& a) {
         prepared(a, true);
         // The status is stored directly in the App, with no check run behind it.
         a.status = {StatusKind::Ready, 761};
         a.whatsNewText = whatsNew;
       }},
      {"play-rebuild",
       [&](App& a) {
         prepared(a, true);
         a.builtFromCommit = "old";
         a.releaseVersion = "0.1.7";
         a.whatsNewText = whatsNew;
       }},
      {"play-update",
       [&](App& a) {
         prepared(a, true);
         a.releaseVersion = "0.1.6";
         // updateCheck is reached through a pointer, so a new App must already have one for this
         // line to work.
         a.updateCheck->state = UpdateAvailable;
         a.updateCheck->latestVersion = "0.1.7";
       }},
      {"play-crash",
       [&](App& a) {
         prepared(a, true);
         a.crashReport = "C:\\Users\\me\\AppData\\Roaming\\Veyra\\crashes\\crash-2026-12-10.txt";
       }},
      {"preparing", [&](App& a) { preparing(a); }},
      {"preparing-fr",
       [&](App& a) {
         preparing(a);
         uiFrench = true;
       }},
      {"preparing-settings",
       [&](App& a) {
         preparing(a);
         a.currentTab = 1;
       }},
      {"stopped",
       [&](App& a) {
         prepared(a, false);
         a.stage = Failed;
         a.progress.failedStep = "compile";
         a.progress.errorMessage = "compile: No space left on device";
       }},
      {"settings",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 1;
         a.video.videoSaved = true;
       }},
      {"settings-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 1;
         uiFrench = true;
       }},
      {"maintenance",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 2;
       }},
      {"maintenance-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 2;
         uiFrench = true;
       }},
      {"preflight", [&](App& a) { preflight(a); }},
      {"preflight-fr",
       [&](App& a) {
         preflight(a);
         uiFrench = true;
       }},
      {"failure-advice", [&](App& a) { failedWithCause(a); }},
      {"failure-advice-fr",
       [&](App& a) {
         failedWithCause(a);
         uiFrench = true;
       }},
      {"stall", [&](App& a) { stalled(a); }},
      {"stall-fr",
       [&](App& a) {
         stalled(a);
         uiFrench = true;
       }},
      {"report-list", [&](App& a) { reportList(a); }},
      {"report-list-fr",
       [&](App& a) {
         reportList(a);
         uiFrench = true;
       }},
      {"maintenance-portable-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 2;
         uiFrench = true;
         a.portable = true;
         a.userDirWritable = false;
         a.userDir = "/run/media/joueur/CLÉ USB/Jeux/Morvane-0.1.6/user";
       }},
      // Installed by a distribution's package: read-only, updated by the system.
      {"maintenance-package-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 2;
         uiFrench = true;
         a.releaseWritable = false;
         a.selfUpdate = false;
         a.gameDir = "/home/joueur/.local/share/Morvane/game";
       }},
      {"maintenance-rejected",
       [&](App& a) {
         prepared(a, true);
         // The chained assignment sets both the current tab and the disc check's tab to 2.
         a.currentTab = a.discCheckTab = 2;
         a.discRejection = DiscRejection::NotAnImage;
         a.discCheckOutput = "no ISO 9660 volume descriptor";
       }},
      {"maintenance-saves",
       [&](App& a) {
         maintenance(a);
         a.saves.last = {
             SavesOutcomeKind::BackedUp, BackupReason::OnRequest, "saves_2026-12-13_18-42-07_0.1.6_manual.zip", {}, {}};
       }},
      {"backups-list",
       [&](App& a) {
         maintenance(a);
         a.saves.chooserOpen = true;
       }},
      {"backups-list-fr",
       [&](App& a) {
         maintenance(a);
         a.saves.chooserOpen = true;
         uiFrench = true;
       }},
      {"file-check", [&](App& a) { damagedFiles(a); }, 3.0, true, true},
      {"file-check-fr",
       [&](App& a) {
         damagedFiles(a);
         uiFrench = true;
       },
       3.0, true, true},
      {"steam-added", [&](App& a) { steamRows(a, true, SteamOutcomeKind::Added); }, 3.0, true, true},
      {"steam-running-fr",
       [&](App& a) {
         steamRows(a, true, SteamOutcomeKind::SteamRunning);
         uiFrench = true;
       },
       3.0, true, true},
      {"steam-running", [&](App& a) { steamRows(a, true, SteamOutcomeKind::SteamRunning); }, 3.0, true, true},
      {"no-steam-fr",
       [&](App& a) {
         steamRows(a, false, SteamOutcomeKind::None);
         uiFrench = true;
       },
       3.0, true, true},
      {"play-built-checking",
       [&](App& a) {
         prepared(a, true);
         a.discChecking = true;
         a.discCheckImage = disc;
         a.crashReport = "C:\\Users\\me\\AppData\\Roaming\\Veyra\\crashes\\crash-2026-12-10.txt";
         a.updateCheck->state = UpdateAvailable;
         a.updateCheck->latestVersion = "0.1.7";
       }},
      // A voice that exists but cannot speak: the reason under the setting.
      {"speech-refused", [&](App& a) { speechRefused(a); }, 3.0, true, true},
      {"speech-refused-fr", [&](App& a) { speechRefused(a); uiFrench = true; }, 3.0, true, true},
      // The high-contrast look and the largest text, in both languages.
      {"contrast-play", [&](App& a) { prepared(a, false); a.settings.contrast = AutoChoice::On; }},
      {"contrast-preparing-fr", [&](App& a) { preparing(a); a.settings.contrast = AutoChoice::On; uiFrench = true; }},
      {"contrast-settings", [&](App& a) { prepared(a, true); a.currentTab = 1; a.settings.contrast = AutoChoice::On; }},
      {"contrast-maintenance-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 2;
         a.settings.contrast = AutoChoice::On;
         uiFrench = true;
       }},
      {"text-200-welcome", [](App& a) { a.stage = NoDisc; a.settings.textSize = 200; }},
      {"text-200-play-fr", [&](App& a) { prepared(a, false); a.settings.textSize = 200; uiFrench = true; }},
      {"text-200-preparing", [&](App& a) { preparing(a); a.settings.textSize = 200; }},
      {"text-200-settings-fr",
       [&](App& a) {
         prepared(a, true);
         a.currentTab = 1;
         a.settings.textSize = 200;
         uiFrench = true;
       }},
  };
  // clang-format on

  for (const Screen& screen : screens) {
    // An empty only means that every screen is drawn.
    if (!only.empty() && only.find("," + std::string(screen.name) + ",") == std::string::npos) continue;
    App app;
    // uiFrench is a global that outlives each App, so it is cleared before each setup; otherwise a
    // "-fr" screen would turn every later screen French.
    uiFrench = false;
    screen.setup(app);
    // These overrides run after setup, and motionChosen is set so the screen's motion value is the
    // one used.
    app.settings.motion = screen.motion;
    app.settings.motionChosen = true;
    refreshDiskFacts(app);  // as the frame loop does
    // Popups open on the frame after their flag and size themselves on the next.
    for (int frame = 0; frame < 6; ++frame) {
      // As the frame loop does: a window system that scales (Wayland) tells
      // the window its scale through events.
      pollWindowEvents();
      // Six frames per screen: a popup opens on the frame after its flag and sizes itself on the
      // next, so the picture is taken on the last frame, once things have settled.
      beginFrame();
      // Popups belong to ImGui, not the App: the last screen's must not linger.
      if (frame == 0 && !GImGui->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
      // Every frame draws with the same fixed uptime, so the background in the picture does not
      // depend on how long the frames took.
      app.uptime = screen.uptime;
      beginAccessFrame(app);
      drawBackground(app.uptime, app.settings.motion);
      drawUi(app);
      const bool last = frame == 5;
      // Only frame 5 gets a file path; the earlier frames pass an empty string and are not saved.
      presentFrame(last ? plat::pathToUtf8(out / (std::string(screen.name) + ".png")) : std::string());
      // The scroll is set after the frame is shown and applies to the next frame, so frames 0 to 4
      // bring each "##card" window to its end before the picture; the scroll after the last frame
      // changes nothing.
      if (screen.scrollCard)
        for (ImGuiWindow* w : GImGui->Windows)
          if (std::string(w->Name).find("##card") != std::string::npos) ImGui::SetScrollY(w, w->ScrollMax.y);
    }
    app.building = false;  // nothing was started; leave nothing to stop
    // Prints each screen's name once its picture has been written.
    std::printf("%s\n", screen.name);
  }
  closeWindow();
  return 0;
}
