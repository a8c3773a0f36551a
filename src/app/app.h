// The launcher's one central object: everything it knows at a given moment.
// The interface draws from these fields each frame and calls the operations
// below; every field is read and written on the frame-loop thread unless noted.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "access/access.h"
#include "diagnose/diagnosis.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "prepare/disc_check.h"
#include "prepare/progress.h"
#include "repair/repair.h"
#include "saves/backups.h"
#include "settings/launcher_settings.h"
#include "settings/video_settings.h"
#include "steam/steam_library.h"
#include "ui/disc_picker.h"
#include "update/update_check.h"
#include "update/update_install.h"
#include "update/version.h"

enum PlayStage { Incomplete = 0, NoDisc = 1, Ready = 2, Preparing = 3, Failed = 4 };
// What the status line under the Play button reports: kept as what happened
// and put into words where it is drawn (ui/words.h), which also picks its colour.
enum class StatusKind { None, Ready, Stopped };
struct StatusNote {
  StatusKind kind = StatusKind::None;
  double seconds = 0;  // Ready: how long preparing took, all its runs together
};
enum UpdateStage { UpdateStageIdle = 0, Downloading = 1, Installing = 2, Restarting = 3, UpdateStageFailed = 4 };

// The default release-service addresses; both can be replaced on the command line.
extern const char* const defaultUpdateUrl;
extern const char* const defaultDownloadPrefix;

struct App {
  // The release and user paths, fixed once by resolveLayout.
  std::string releaseDir, sourceDir, kitDir, pythonExe, buildScript, buildDir, buildLogsDir, gameDir, gameExe,
      gameElf, gameIso, releaseIniPath, builtFromIniPath;
  std::string userDir, launcherIniPath, videoIniPath, logsDir, crashesDir;
  // How the user folder was chosen: portable.txt beside the launcher puts it
  // in the release, and the game must be told (it only knows the environment).
  // A folder nothing can be written to is shown, not silently replaced.
  bool portable = false;
  bool userDirWritable = true;
  // Whether the release folder takes writes; when not, buildDir and gameDir
  // lie in the user folder.
  bool releaseWritable = true;

  LauncherSettings settings;
  VideoSettings video;
  int stage = NoDisc;
  int currentTab = 0;
  std::string missingItem;

  // What the views show of the disk, read at each turn of the frame loop
  // (refreshDiskFacts) rather than while drawing, so the picture's digest
  // covers them and a change shows within the loop's idle wake.
  struct DiskFacts {
    bool discPresent = false;  // the recorded disc image is still there
    uint64_t freeBytes = 0;    // free space where the game is built; 0 unknown
    bool gameFiles = false;    // the built game's executable and ELF
    bool logsFolder = false;   // the game's logs folder
    bool buildLogsFolder = false;
  } disk;

  plat::ChildProcess discCheck;
  bool discChecking = false;
  std::string discCheckImage;
  DiscRejection discRejection = DiscRejection::None;  // why the last image was not accepted
  std::string discCheckOutput;  // the script's own words for it, or the system's when it could not start
  int discCheckTab = 0;  // the tab the check was started from, where its outcome is shown
  // Answers "Select your disc image…" instead of the system's file dialog, which
  // a headless test cannot answer; empty means the dialog.
  std::function<std::string()> pickDiscImage;
  // The last input came from a gamepad: the system's file dialog cannot be
  // driven with one, so "Select your disc image…" opens the launcher's own picker.
  bool lastInputGamepad = false;
  // The last press was a finger on the screen (a handheld's touch screen):
  // the system's dialog is no easier to drive by touch, and may never show.
  bool lastInputTouch = false;
  DiscPicker discPicker;  // the launcher's own picker, where the system's dialog cannot serve
  // The system's dialog while it is open; the launcher goes on drawing.
  std::shared_ptr<plat::FileDialogAnswer> fileDialog;
  // The player stopped waiting for the system's dialog once: it may never
  // show here, so "Select your disc image…" opens the launcher's own picker.
  bool fileDialogForsaken = false;
  DiscVerdict discCheckVerdict;  // what the running check's lines said so far

  plat::ChildProcess build;
  BuildProgress progress;
  bool building = false;
  bool stopRequested = false;
  StatusNote status;

  plat::ChildProcess game;
  bool gameRunning = false;
  bool launcherHidden = false;
  std::set<std::string> knownCrashReports;
  std::string crashReport;
  int gameExitCode = 0;
  bool crashedWithoutReport = false;
  std::string gameStartError;

  // Off in a distribution's build: no release check, no update offers.
  bool selfUpdate = selfUpdateBuilt;
  std::shared_ptr<UpdateCheck> updateCheck = std::make_shared<UpdateCheck>();
  std::string updateUrl = defaultUpdateUrl;
  int updateStage = UpdateStageIdle;
  std::string updateVersion, updateStep;
  // Why the update failed or was refused. While the script runs, its detail
  // collects the script's last "error " words.
  UpdateNote updateNote;
  std::string downloadPrefix = defaultDownloadPrefix;
  std::vector<std::string> restartArgs;
  // The launcher's own executable, noted at start: the update moves the
  // running file aside, after which the system names it by its new name.
  std::string launcherExe;
  std::atomic<uint64_t> updateBytesDone{0}, updateBytesTotal{0};
  std::atomic<bool> cancelUpdate{false}, downloadFinished{false};
  std::mutex updateMutex;
  bool downloadOk = false;
  std::string downloadError;
  int downloadRefusal = 0;  // ReleaseRefusal of the signature check, under updateMutex
  // A version this restart chain installed without it taking effect (the
  // launcher restarted still older): never tried again in this chain.
  std::string unreachedVersion;
  std::thread updateThread;
  plat::ChildProcess installer;
  // The new launcher an update started; this one waits for its word that it
  // runs before it lets go of the kept release (update/rollback.h).
  plat::ChildProcess restarted;
  // This launcher's own version when an update started it to install it: it
  // says that it runs once its first frame is drawn; empty once said.
  std::string confirmVersion;
  // The release the last update replaced, kept to go back to; empty when none.
  std::string keptRelease;
  UpdateKind updateKind = UpdateKind::Update;  // of the download or install under way, or the last

  // The preflight's findings, the likely cause of the last failure, the stall watch.
  Diagnosis diagnosis;
  // The check of the launcher's own files, and the repair it offers.
  RepairState repair;

  std::string releaseCommit, releaseVersion, builtFromCommit;
  bool timeBanked = false;
  std::string whatsNewText, whatsNewVersion;
  bool whatsNewOpen = false;
  bool quitConfirmOpen = false;
  bool quitNow = false;
  bool updateNow = false;  // --update-now, forgotten once used
  double uptime = 0;
  std::string screenshotPath;
  AccessState access;  // speech, contrast, text size and motion
  SavesState saves;  // the save backups' last outcome and the restore list
  SteamState steam;  // the last "Add to Steam" or "Remove from Steam"

  App() = default;
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Layout and release information.
  void resolveLayout(const std::string& release);
  void cleanOldFiles();
  void refreshReleaseInfo();
  // Disc check.
  void chooseDiscImage();
  // Takes the system dialog's answer once it came; stops waiting for it.
  void pollFileDialog();
  void stopWaitingForFileDialog();
  void startDiscCheck(const std::string& imagePath);
  void pollDiscCheck();
  // Build.
  void startBuild();
  void pollBuild();
  void stopBuild();
  std::string failedStepLog() const;
  std::string buildErrorReport() const;
  // Where the last failed build's report is kept for a later problem report;
  // written when a build fails, removed when one succeeds.
  std::string keptErrorReportPath() const;
  void keepBuildErrorReport() const;
  // Game.
  void launchGame();
  void pollGame();
  // Update.
  // A repair installs this same version again; an update only a newer one.
  void startUpdate(const std::string& tag, const std::string& version, UpdateKind kind = UpdateKind::Update);
  void pollUpdate();

  bool saveSettings() { return settings.save(launcherIniPath); }
};

// Interface globals (the only ones besides the fonts).
extern bool uiFrench;
extern float uiScale;

// Reads the disk facts the views show into `app.disk`, and measures the
// preflight again once its last measure is a few seconds old.
void refreshDiskFacts(App& app);

std::string resolveUserDir();
std::string updateDir(const App& app);
