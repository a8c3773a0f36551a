// The command line: options scanned left to right, compared whole and
// case-sensitively. A value option consumes the next token whatever it looks
// like; as the last token its value is empty.
#pragma once
#include <string>
#include <vector>

struct Options {
  std::string release;
  bool version = false;
  std::string selfCheck;
  std::string report;
  double uiScale = 0;
  std::string updateUrl;
  std::string downloadPrefix;
  std::string latestUrl;  // the release page's "latest" redirect, asked when the API is limited
  bool updateNow = false;
  bool repair = false;  // check the files at start and repair when any is damaged
  // Added by the launcher itself when it restarts after installing a version:
  // the restarted launcher can tell that the install did not take effect.
  std::string updatedTo;
  // Added by the launcher that went back to this release after the update
  // to this version did not start.
  std::string updateFailed;
  std::string selftest;
  std::string shots;
  std::string wrong;
  bool errorDemo = false;
  bool cancel = false;
  bool screens = false;
  bool gamepad = false;  // the self-test presses through a virtual gamepad
  double playSeconds = 40;
  double crashSeconds = 0;
  // Headless commands. A value option given as the last token is still
  // "given" (with an empty value) so the command can say what is missing.
  bool verify = false;
  std::string verifyImage;
  bool prepare = false;
  bool discGiven = false;
  std::string disc;
  bool play = false;
  bool videoModeGiven = false, videoSizeGiven = false;
  std::string videoMode, videoSize;
  bool status = false;
  bool installDesktopEntry = false;
  bool rollback = false;
  bool checkFiles = false;
  bool backupSaves = false, restoreSavesGiven = false, addToSteam = false, removeFromSteam = false;
  std::string restoreSaves;  // the backup to put back
  bool problemReportGiven = false;
  std::string problemReport;  // where --problem-report saves the zip
  bool json = false;
  bool help = false;

  // A command about the player's saves or Steam's library.
  bool playerCommand() const { return backupSaves || restoreSavesGiven || addToSteam || removeFromSteam; }
  bool textMode() const { return version || !selfCheck.empty(); }
  // Any headless option, the modifiers included, so a stray --json or
  // --disc is answered on the terminal instead of opening a window.
  bool headlessMode() const {
    return help || verify || prepare || play || status || installDesktopEntry || rollback || checkFiles || json ||
           discGiven || videoModeGiven || videoSizeGiven || playerCommand() || problemReportGiven;
  }
};

Options parseOptions(const std::vector<std::string>& args);

// What --help says depends on the platform it runs on.
struct HelpPlatform {
  bool desktopEntry = false;     // the desktop's menu takes the launcher's entry: --install-desktop-entry
  bool windowedProgram = false;  // the shell does not wait for a windowed program: say how to wait
};
// The platform this launcher runs on.
HelpPlatform helpPlatform();
// Every option of the launcher on this platform, one per line.
std::string helpText(const HelpPlatform& platform);
