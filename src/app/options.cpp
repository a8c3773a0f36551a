// Command-line parsing for the three run modes, and the --help that lists
// the options.
#include "app/options.h"

#include "plat/console.h"
#include "plat/text.h"
#include "update/version.h"

// Options are read left to right; a repeated option keeps its last value, and a token matching no
// option, a stray value included, is skipped without a word.
Options parseOptions(const std::vector<std::string>& args) {
  Options o;
  size_t i = 0;
  // value() moves i onto the token it returns, so the loop's own i++ then steps past it; at the
  // end of the list it leaves i alone and returns an empty string, and the loop ends. With
  // {"--release", "--json"}, release becomes "--json" and json stays false.
  auto value = [&]() -> std::string {
    if (i + 1 < args.size()) return args[++i];
    return {};
  };
  for (; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a == "--release") o.release = value();
    else if (a == "--version") o.version = true;
    else if (a == "--self-check") o.selfCheck = value();
    else if (a == "--report") o.report = value();
    else if (a == "--ui-scale") o.uiScale = plat::parseLeadingNumber(value());
    else if (a == "--update-url") o.updateUrl = value();
    else if (a == "--download-prefix") o.downloadPrefix = value();
    else if (a == "--latest-url") o.latestUrl = value();
    else if (a == "--update-now") o.updateNow = true;
    else if (a == "--repair") o.repair = true;
    else if (a == "--updated-to") o.updatedTo = value();
    else if (a == "--update-failed") o.updateFailed = value();
    else if (a == "--selftest") o.selftest = value();
    else if (a == "--shots") o.shots = value();
    else if (a == "--wrong") o.wrong = value();
    else if (a == "--error-demo") o.errorDemo = true;
    else if (a == "--cancel") o.cancel = true;
    else if (a == "--screens") o.screens = true;
    else if (a == "--gamepad") o.gamepad = true;
    else if (a == "--play-seconds") o.playSeconds = plat::parseLeadingNumber(value());
    else if (a == "--crash-seconds") o.crashSeconds = plat::parseLeadingNumber(value());
    else if (a == "--verify") {
      // The flag is set even when the image is empty, so a bare --verify still selects the
      // command.
      o.verify = true;
      o.verifyImage = value();
    } else if (a == "--prepare") o.prepare = true;
    else if (a == "--disc") {
      // discGiven and disc are kept apart so an empty disc does not read as --disc never given;
      // --video-mode, --video-size, --restore-saves and --problem-report below follow the same
      // pattern.
      o.discGiven = true;
      o.disc = value();
    } else if (a == "--play") o.play = true;
    else if (a == "--video-mode") {
      o.videoModeGiven = true;
      o.videoMode = value();
    } else if (a == "--video-size") {
      o.videoSizeGiven = true;
      o.videoSize = value();
    } else if (a == "--status") o.status = true;
    else if (a == "--install-desktop-entry") o.installDesktopEntry = true;
    else if (a == "--rollback") o.rollback = true;
    else if (a == "--check-files") o.checkFiles = true;
    else if (a == "--backup-saves") o.backupSaves = true;
    else if (a == "--restore-saves") {
      o.restoreSavesGiven = true;
      o.restoreSaves = value();
    } else if (a == "--add-to-steam") o.addToSteam = true;
    else if (a == "--remove-from-steam") o.removeFromSteam = true;
    else if (a == "--problem-report") {
      o.problemReportGiven = true;
      o.problemReport = value();
    } else if (a == "--json") o.json = true;
    else if (a == "--help") o.help = true;
  }
  // No check is made here that the options agree with each other.
  return o;
}

// The values fill desktopEntry and windowedProgram in declaration order: desktopMenuEntries() for
// the first, shellSkipsWaiting() for the second.
HelpPlatform helpPlatform() { return {plat::desktopMenuEntries(), plat::shellSkipsWaiting()}; }

// The text is built section by section: the headless commands, then text mode, window and
// self-test options. Only the platform decides which optional lines appear; the words themselves
// are fixed English.
std::string helpText(const HelpPlatform& platform) {
  std::string text = "Veyra Launcher " + std::string(launcherVersion) +
                     "\n"
                     "Usage: veyra-launcher [options]\n"
                     "Without a command the launcher opens its window.\n";
  // On a platform where the shell does not wait for a windowed program, the output would come
  // after the prompt, so the help shows how to make cmd wait.
  if (platform.windowedProgram)
    text +=
        "The launcher is a windowed program: cmd does not wait for it, and its output\n"
        "would come after the prompt. In cmd, start it with start /wait:\n"
        "  start /wait veyra-launcher.exe --status\n";
  text +=
      "\n"
      "Commands without a window (add --json for one JSON object per line):\n"
      "  --verify IMAGE         check a disc image and record it when accepted\n"
      "  --prepare              prepare the game from the recorded disc, resuming a stopped run\n"
      "  --disc IMAGE           with --prepare: check this image first and prepare from it\n"
      "  --play                 start the prepared game and wait for it to end\n"
      "  --video-mode MODE      with --play: windowed, fullscreen or borderless (saved in video.ini)\n"
      "  --video-size WxH       with --play: the game's window size, e.g. 1280x720 (saved in video.ini)\n"
      "  --status               what the launcher knows: release, disc, game, crash reports\n"
      "  --problem-report FILE  save a problem report (a zip of settings, logs and the machine's\n"
      "                         description, your home folder and name left out) to FILE\n";
  // --install-desktop-entry is listed only where the desktop's menu takes the launcher's entry.
  if (platform.desktopEntry)
    text +=
        "  --install-desktop-entry  add this launcher to the desktop's application menu:\n"
        "                         the entry and icons go to $XDG_DATA_HOME or ~/.local/share\n";
  text +=
      "  --backup-saves         back the saves up now into the user folder's backups/\n"
      "  --restore-saves FILE   put a backup back, backing up the saves it replaces first\n"
      "  --add-to-steam         add the game to Steam's library (Steam must be closed)\n"
      "  --remove-from-steam    take it out of Steam's library again\n"
      "  --rollback             go back to the release the last update replaced, while it is\n"
      "                         kept (1 when none is)\n"
      "  --check-files          compare the launcher's files with its release's list\n"
      "                         (1 when any is missing or changed)\n"
      "  --json                 machine-readable output\n"
      "  --help                 this list\n"
      "Exit codes: 0 done, 1 disc rejected / build failed / game crashed / nothing to go\n"
      "back to / files missing or changed, 2 bad usage or missing release files, 3 another\n"
      "launcher is using this release folder, ";
  // The ways to stop differ by platform: Ctrl+Break and a closed console where the program is
  // windowed, SIGTERM and SIGHUP elsewhere; both give exit code 130.
  text += platform.windowedProgram ? "130 stopped (Ctrl+C, Ctrl+Break, console closed).\n"
                                   : "130 stopped (Ctrl+C, SIGTERM, SIGHUP).\n";
  // The Window section lists --release, which every mode reads, including the headless commands
  // above.
  text +=
      "\n"
      "Text mode:\n"
      "  --version              print the version and source commit\n"
      "  --self-check FILE      also check the release folder and the disc check with a\n"
      "                         file that is not a disc image\n"
      "  --report FILE          write the text-mode report to FILE\n"
      "\n"
      "Window:\n"
      "  --release FOLDER       the release folder (default: the launcher's folder; all modes)\n"
      "  --ui-scale N           interface scale; 0 or less means automatic\n"
      "  --update-url URL       where to ask for the latest release\n"
      "  --download-prefix URL  where release files are downloaded from\n"
      "  --latest-url URL       the release page's \"latest\" address, asked when the API is\n"
      "                         limited (default: none when --update-url is given)\n"
      "  --update-now           install a newer release as soon as one is found\n"
      "  --repair               check the launcher's files and, when any is missing or\n"
      "                         changed, download this version again and reinstall it\n"
      "  --updated-to VERSION   set by the launcher on the restart after an update: a launcher\n"
      "                         still older than VERSION does not try it again\n"
      "  --update-failed VERSION  set by the launcher that went back after the update to\n"
      "                         VERSION did not start: it says so and offers VERSION only\n"
      "                         when asked to check\n"
      "\n"
      "Self-test (drives the window through a scripted run):\n"
      "  --selftest IMAGE       check and prepare this disc image\n"
      "  --shots FOLDER         folder for screenshots and selftest.log\n"
      "  --wrong IMAGE          an image for the wrong-disc steps\n"
      "  --error-demo           add the vanishing-disc steps\n"
      "  --cancel               stop the build at its compile step and resume it\n"
      "  --screens              the screenshot tour instead of the full run\n"
      "  --gamepad              press every button with a virtual gamepad instead\n"
      "  --play-seconds N       how long the game runs in the play step (default 40)\n"
      "  --crash-seconds N      above 0: add the crash steps, the game crashing after N s\n";
  // The text ends with a line end, ready to print as it stands.
  return text;
}
