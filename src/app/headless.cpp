// Headless commands. Each drives the App exactly as the window's frame loop
// does (start an operation, poll it until it ends) so a terminal and the
// window always agree on what a disc, a build or a game run came to. Nothing
// here starts SDL: the commands work over SSH with no display at all.
#include "app/headless.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "app/desktop_entry.h"
#include "app/headless_player.h"
#include "app/json_line.h"
#include "app/options.h"
#include "app/single_instance.h"
#include "diagnose/problem_report.h"
#include "game/game_run.h"
#include "plat/console.h"
#include "plat/layout.h"
#include "plat/listing.h"
#include "plat/process.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "preflight/preflight_app.h"
#include "prepare/disc_check.h"
#include "prepare/duration.h"
#include "prepare/progress.h"
#include "ui/views.h"
#include "ui/words.h"
#include "update/release_signature.h"
#include "update/rollback.h"
#include "update/version.h"

namespace {

// How often the loops poll the App, and how often progress may be reported.
constexpr int kPollMs = 50;
// Progress is reported at most once per quarter second; reportProgress skips any call that comes
// sooner after the last one it actually reported.
constexpr double kProgressInterval = 0.25;

// Every JSON object starts with an "event" field naming it; the object is returned by value so
// callers can chain further fields onto it.
JsonLine event(const char* name) { return JsonLine().field("event", name); }

// A likely cause is named only when one was found.
JsonLine& withCause(JsonLine& j, FailureCause cause) {
  // Returns the same object so the call can sit inside a chain or an emit.
  if (cause != FailureCause::None) j.field("cause", failureCauseId(cause));
  return j;
}

// Where everything the commands say goes. With --json only JSON objects reach
// standard output; otherwise plain lines, and on a terminal one progress line
// redrawn in place.
struct Out {
  // Set from --json: objects are emitted instead of plain lines.
  bool json = false;
  // Set by runHeadless only without --json and when standard output is a terminal; progress lines
  // are drawn only then.
  bool live = false;
  size_t liveWidth = 0;  // characters of the progress line now on screen

  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Écoulé" is 8 bytes but 6
  // characters. Each character counts as one column.
  static size_t width(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
  }
  // Blanks the progress line with spaces and returns the cursor to the line start, so the next
  // plain line does not begin on leftover progress text. Does nothing when no progress line is on
  // screen.
  void clearLive() {
    if (!liveWidth) return;
    plat::writeText(stdout, "\r" + std::string(liveWidth, ' ') + "\r");
    liveWidth = 0;
  }
  void line(const std::string& text) {
    clearLive();
    // Clearing first means a plain line always replaces the progress line instead of being
    // appended after it.
    plat::writeText(stdout, text + "\n");
  }
  std::string* capture = nullptr;  // set: objects are kept here instead (the problem report's status)
  // error() goes through here too, so when capture is set, error objects are kept in the string as
  // well.
  void emit(const JsonLine& object) {
    if (capture) *capture += object.text();
    else object.write(stdout);
  }
  // No newline is written, so the cursor stays on the line and the next call redraws it. A shorter
  // text is padded to cover the old one: with 30 characters on screen and 26 new ones, 4 spaces
  // follow. liveWidth then holds 26 for the next clear. Callers check `live` themselves.
  void progress(const std::string& text) {
    const size_t w = width(text);
    std::string padded = "\r" + text;
    if (w < liveWidth) padded += std::string(liveWidth - w, ' ');
    plat::writeText(stdout, padded);
    liveWidth = w;
  }
  // A failure a person must see: JSON on standard output, a plain line on
  // standard error otherwise.
  void error(const char* code, const std::string& message, const char* extraKey = nullptr,
             const std::string& extraValue = {}, FailureCause cause = FailureCause::None) {
    // In JSON mode the error code, the optional extra field and the cause all reach the object; in
    // plain mode only the message is printed, after the progress line is cleared.
    if (json) {
      JsonLine j = event("error");
      j.field("error", code).field("message", message);
      if (extraKey) j.field(extraKey, extraValue);
      emit(withCause(j, cause));
    } else {
      clearLive();
      plat::writeText(stderr, message + "\n");
    }
  }
};

// One poll interval, 50 ms, between two looks at a running operation.
void sleepPoll() { std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs)); }

// A path the build script can still find after it changes into the source
// folder: the window's file dialog always gives absolute paths, a terminal
// often does not.
std::string absolutePath(const std::string& utf8) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(plat::pathFromUtf8(utf8), ec);
  // If the path cannot be made absolute, the text is returned as given. lexically_normal removes
  // "." and ".." segments without touching the disk.
  return ec ? utf8 : plat::pathToUtf8(p.lexically_normal());
}

// "2026-12-13 09:40 UTC": one time for every reader, whatever the zone.
std::string utcText(int64_t seconds) {
  // gmtime's result lives in shared static storage, so it is copied at once. The 32-byte buffer
  // holds the 20 characters of the format for a four-digit year.
  const std::time_t t = std::time_t(seconds);
  std::tm utc{};
  if (const std::tm* g = std::gmtime(&t)) utc = *g;  // NOLINT(concurrency-mt-unsafe): one thread here
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// Pending, and any value not listed, is named "pending".
const char* stepStateName(StepState state) {
  switch (state) {
    case StepState::Running: return "running";
    case StepState::Done: return "done";
    case StepState::Skipped: return "skipped";
    case StepState::Failed: return "failed";
    default: return "pending";
  }
}

// NotAnImage and None both fall through to "not-an-image"; verify asks only for a rejected disc,
// so None is never reported this way.
const char* rejectionCode(DiscRejection kind) {
  switch (kind) {
    case DiscRejection::CouldNotCheck:
      return "could-not-check";
    case DiscRejection::AnotherGame: return "another-game";
    case DiscRejection::Modified: return "modified";
    case DiscRejection::Missing: return "missing";
    case DiscRejection::NotAnImage:
    case DiscRejection::None:
      break;
  }
  return "not-an-image";
}

// The preflight's findings, as --status --json lists them.
std::vector<JsonLine> preflightJson(const App& app) {
  // One object per finding, in the preflight's order, with its id, whether it blocks, and its
  // text.
  std::vector<JsonLine> list;
  for (const PreflightFinding& f : app.diagnosis.preflight.findings)
    list.push_back(
        JsonLine().field("id", preflightIdName(f.id)).field("blocks", f.blocks).field("text", preflightWords(f)));
  return list;
}

// One command run over an App. The fields after `out` keep state between turns of a poll loop, so
// a single instance serves one whole command.
struct Command {
  App& app;
  const Options& options;
  Out out;
  std::vector<StepState> shownStates;  // the step states last reported
  // -1 means nothing has been reported yet, so the first call is never held back by the interval.
  double lastProgressAt = -1;
  // The figures last reported, so an unchanged report is not repeated.
  std::string lastProgressKey;

  // Returns true after reporting, and callers then exit with kExitUsage. The message is built in
  // both languages here because it includes the missing item and the folder.
  bool missingRelease() {
    if (app.missingItem.empty()) return false;
    std::string message = uiFrench ? "Le lanceur ne trouve pas " + app.missingItem + " dans " + app.releaseDir + "."
                                   : "The launcher did not find " + app.missingItem + " in " + app.releaseDir + ".";
    out.error("missing-item", message, "missingItem", app.missingItem);
    return true;
  }

  void stopped() { out.error("stopped", trs("Stopped.", "Arrêté.")); }

  // --- disc check ---------------------------------------------------------

  // Checks the image; kExitOk when accepted.
  int verify(const std::string& image) {
    // The absolute path is what the check, the plain line and the JSON event all use.
    const std::string path = absolutePath(image);
    if (!out.json) out.line(trs("Checking the disc… ", "Vérification du disque… ") + path);
    app.startDiscCheck(path);
    // The loop ends when pollDiscCheck clears discChecking; each turn sleeps before polling.
    while (app.discChecking) {
      // On a stop, the check's process is ended and no verify event is written, only the stopped
      // error.
      if (plat::stopRequested()) {
        plat::stopProcess(app.discCheck);
        stopped();
        return kExitStopped;
      }
      sleepPoll();
      app.pollDiscCheck();
    }
    // Any rejection kind other than None is a refusal.
    const bool accepted = app.discRejection == DiscRejection::None;
    const std::string message = accepted ? trs("The disc image is accepted.", "L'image disque est acceptée.")
                                         : rejectionWords(app.discRejection);
    if (out.json) {
      JsonLine j = event("verify");
      j.field("image", path).field("accepted", accepted);
      // The reason is null when accepted, so the field is present either way.
      if (accepted) j.null("reason");
      else j.field("reason", rejectionCode(app.discRejection));
      j.field("message", message).field("detail", app.discCheckOutput);
      out.emit(withCause(j, app.diagnosis.discCause));
    } else {
      out.line(message);
      // The check's own output, indented under the verdict, only when there is some.
      if (!app.discCheckOutput.empty()) out.line("  " + app.discCheckOutput);
      if (app.diagnosis.discCause != FailureCause::None) out.line(likelyCauseLine(app.diagnosis.discCause));
    }
    return accepted ? kExitOk : kExitFailed;
  }

  // --- build --------------------------------------------------------------

  void reportStep(size_t i, StepState state, double seconds) {
    // In JSON every state is reported, with seconds only for Done. In plain text a Done step names
    // its time only from one second up: 0.4 s gives "done", 75 s gives "done in" followed by
    // formatDuration(75). Pending prints nothing.
    const BuildStep& step = app.progress.steps[i];
    if (out.json) {
      JsonLine j = event("step");
      j.field("step", step.key).field("state", stepStateName(state));
      if (state == StepState::Done) j.field("seconds", seconds);
      else j.null("seconds");
      out.emit(j);
      return;
    }
    const std::string label = stepLabel(step.key);
    const std::string colon = trs(": ", " : ");
    switch (state) {
      case StepState::Running: out.line(label + "…"); break;
      case StepState::Done:
        out.line(label + colon + trs("done", "fait") +
                 (seconds >= 1.0 ? trs(" in ", " en ") + formatDuration(seconds) : std::string()));
        break;
      case StepState::Skipped: out.line(label + colon + trs("done before", "déjà fait")); break;
      case StepState::Failed: out.line(label + colon + trs("failed", "échec")); break;
      default: break;
    }
  }

  // Steps that appeared since the last call are padded in as Pending, keeping earlier states. Each
  // step is reported once per change of state; a return to Pending is recorded but not printed.
  void reportStepChanges() {
    const std::vector<BuildStep>& steps = app.progress.steps;
    shownStates.resize(steps.size(), StepState::Pending);
    for (size_t i = 0; i < steps.size(); i++) {
      if (steps[i].state == shownStates[i]) continue;
      shownStates[i] = steps[i].state;
      if (steps[i].state != StepState::Pending) reportStep(i, steps[i].state, steps[i].elapsedSeconds);
    }
  }

  void reportProgress(double now) {
    // Plain output that is not a terminal gets no progress at all, only step lines, so logs are
    // not filled with carriage returns.
    if (!out.json && !out.live) return;
    if (lastProgressAt >= 0 && now - lastProgressAt < kProgressInterval) return;
    // Truncated, not rounded: a fraction of 0.999 shows 99, so 100 appears only when the work is
    // complete.
    const int percent = int(app.progress.fraction() * 100);
    const double elapsed = now - app.progress.startTime;
    const double left = app.progress.secondsLeft(now);
    const int running = app.progress.runningStep();
    const std::string step = running >= 0 ? app.progress.steps[running].key : std::string();
    // Unchanged figures are not repeated; the elapsed time moves every second.
    const std::string key = std::to_string(percent) + step + std::to_string(long(elapsed)) +
                            std::to_string(long(left));
    if (key == lastProgressKey) return;
    lastProgressKey = key;
    // The interval runs from the last report actually made, not from the last call.
    lastProgressAt = now;
    if (out.json) {
      JsonLine j = event("progress");
      j.field("percent", percent).field("elapsed", elapsed, 2);
      // A negative estimate means none is known: null in JSON, and the plain line leaves out the
      // time left.
      if (left >= 0) j.field("secondsLeft", left);
      else j.null("secondsLeft");
      out.emit(j.fieldOrNull("step", step));
      return;
    }
    std::string text = std::to_string(percent) + " %  ·  " + trs("Elapsed ", "Écoulé ") + formatDuration(elapsed);
    if (left >= 0) text += uiFrench ? ", reste " + formatDuration(left) : ", " + formatDuration(left) + " left";
    if (!step.empty()) text += "  ·  " + stepLabel(step);
    out.progress(text);
  }

  int result() {
    // Ready needs both the Ready stage and no build still marked pending; otherwise a stop request
    // makes it "stopped", and anything else is a failure.
    const bool ready = app.stage == Ready && !app.settings.buildPending;
    const bool wasStopped = !ready && app.stopRequested;
    if (!ready && !wasStopped) {
      // A script that died without an ERROR line leaves its step running;
      // the failure still names it.
      for (size_t i = 0; i < app.progress.steps.size(); i++)
        if (app.progress.steps[i].key == app.progress.failedStep && shownStates.size() > i &&
            shownStates[i] != StepState::Failed) {
          shownStates[i] = StepState::Failed;
          reportStep(i, StepState::Failed, 0);
        }
    }
    // A finished build reports its total time; a stopped or failed one the time banked so far
    // toward the pending build.
    const double seconds = ready ? app.settings.lastBuildSeconds : app.settings.pendingBuildSeconds;
    const char* name = ready ? "ready" : wasStopped ? "stopped" : "failed";
    // Ready and stopped runs describe the App's status; a failure is described from the build
    // progress.
    const std::string message = ready || wasStopped ? statusWords(app.status) : buildFailureWords(app.progress);
    if (out.json) {
      JsonLine j = event("result");
      j.field("result", name).field("seconds", seconds);
      if (ready || wasStopped) j.null("failedStep");
      else j.field("failedStep", app.progress.failedStep);
      j.field("message", message);
      // The build error report and its likely cause are added only to a failure.
      if (!ready && !wasStopped) withCause(j.field("report", app.buildErrorReport()), app.diagnosis.buildCause);
      out.emit(j);
    } else if (ready || wasStopped) {
      out.line(message);
    } else {
      out.line(trs("Preparing stopped", "La préparation s'est arrêtée"));
      out.line(trs("At: ", "Étape : ") + stepLabel(app.progress.failedStep));
      out.line(message);
      out.line(stoppedAdvice(app.progress.failedStep, message));
      if (app.diagnosis.buildCause != FailureCause::None) out.line(likelyCauseLine(app.diagnosis.buildCause));
      out.line(trs("Log: ", "Journal : ") + app.failedStepLog());
      out.line("");
      out.line(trs("Details to send to us:", "Détails à nous envoyer :"));
      out.line(app.buildErrorReport());
    }
    // Ready gives kExitOk, stopped kExitStopped, and a failure kExitFailed.
    return ready ? kExitOk : wasStopped ? kExitStopped : kExitFailed;
  }

  // The stall watch's notice, once per silence.
  void reportStall() {
    // The running step's key, or null in JSON when none runs.
    const int running = app.progress.runningStep();
    const std::string step = running >= 0 ? app.progress.steps[size_t(running)].key : std::string();
    const double silent = silentSeconds(app.diagnosis.stall, plat::nowSeconds());
    if (out.json) out.emit(event("stalled").fieldOrNull("step", step).field("silentSeconds", silent));
    else out.line(stallWords(silent));
  }

  // The preflight's findings as lines (the warnings only when `all` is false).
  void reportFindings(bool all) {
    // JSON output carries the findings elsewhere: in the status object through preflightJson, or
    // as a preflight error when one blocks.
    if (out.json) return;
    for (const PreflightFinding& f : app.diagnosis.preflight.findings)
      if (all || !f.blocks)
        out.line((f.blocks ? trs("Blocks: ", "Bloque : ") : trs("Warning: ", "Attention : ")) + preflightWords(f));
  }

  int prepare() {
    // Order matters: the release is checked first, then a given disc is verified and its failure
    // returned as is, then a disc must be recorded in the settings.
    if (missingRelease()) return kExitUsage;
    if (options.discGiven) {
      const int verdict = verify(options.disc);
      if (verdict != kExitOk) return verdict;
    }
    if (app.settings.disc.empty()) {
      out.error("no-disc", trs("No disc image is recorded yet. Add --disc IMAGE.",
                                "Aucune image disque n'est encore enregistrée. Ajoutez --disc IMAGE."));
      return kExitUsage;
    }
    // A stop that came during the disc check or before the build starts ends the command without
    // starting it.
    if (plat::stopRequested()) {
      stopped();
      return kExitStopped;
    }
    refreshPreflight(app, true);
    // The first blocking finding stops the command and is named by its id; the warnings are
    // printed only once nothing blocks.
    if (const PreflightFinding* block = blockingFinding(app)) {
      out.error("preflight", preflightWords(*block), "id", preflightIdName(block->id));
      return kExitFailed;
    }
    reportFindings(false);
    app.startBuild();
    // Reset after startBuild, when the step list is known, so every step starts out as Pending.
    shownStates.assign(app.progress.steps.size(), StepState::Pending);
    if (app.building && !out.json)
      out.line(app.settings.pendingBuildSeconds > 0
                   ? trs("Preparing the game, continuing where it stopped…",
                          "Préparation du jeu, reprise là où elle s'était arrêtée…")
                   : trs("Preparing the game…", "Préparation du jeu…"));
    while (app.building) {
      // The Stop button's path: the script ends, its time is banked, and the
      // next poll that sees it gone decides the outcome.
      if (plat::stopRequested() && !app.stopRequested) app.stopBuild();
      // Taken before the poll so the stall notice is written only when the stall begins, not on
      // every turn while it lasts.
      const bool wasStalled = app.diagnosis.stall.stalled;
      app.pollBuild();
      if (app.diagnosis.stall.stalled && !wasStalled) reportStall();
      reportStepChanges();
      // Once the build has ended the loop leaves without another progress line or sleep.
      if (app.building) {
        reportProgress(plat::nowSeconds());
        sleepPoll();
      }
    }
    // The progress line is erased before the final lines are written.
    out.clearLive();
    return result();
  }

  // --- game ---------------------------------------------------------------

  int play() {
    if (missingRelease()) return kExitUsage;
    // Video options are applied and saved before anything else; if saving fails the game is not
    // started. parseVideoSize's result is not checked here because headlessUsageError has already
    // accepted the size.
    if (options.videoModeGiven || options.videoSizeGiven) {
      if (options.videoModeGiven) app.video.mode = options.videoMode;
      if (options.videoSizeGiven) parseVideoSize(options.videoSize, app.video.width, app.video.height);
      saveVideoSettings(app);
      if (!app.video.videoSaved) {
        out.error("video-settings", trs("The video settings could not be saved: ",
                                         "Les réglages vidéo n'ont pas pu être enregistrés : ") +
                                        app.videoIniPath);
        return kExitFailed;
      }
    }
    if (!gamePrepared(app)) {
      out.error("not-prepared", trs("The game is not prepared yet. Run --prepare first.",
                                     "Le jeu n'est pas encore préparé. Lancez d'abord --prepare."));
      return kExitUsage;
    }
    // A note only: the game is still launched from what was prepared.
    if (needsRebuild(app) && !out.json)
      out.line(trs("New code is installed: --prepare rebuilds the game (only what changed).",
                    "Un nouveau code est installé : --prepare reconstruit le jeu (seulement ce qui a changé)."));
    app.launchGame();
    if (!app.gameRunning) {
      // The likely cause is looked for in the start error's text.
      out.error("game-could-not-start",
                trs("The game could not start.", "Le jeu n'a pas pu démarrer.") + std::string(" ") + app.gameStartError,
                nullptr, {}, findFailureCause(app.gameStartError, {}));
      return kExitFailed;
    }
    // The started event carries null exit code and crash report so both game events have the same
    // fields.
    if (out.json) out.emit(event("game").field("state", "started").null("exitCode").null("crashReport"));
    else
      out.line(trs("The game is running; the launcher waits for it to end.",
                    "Le jeu est lancé ; le lanceur attend qu'il se termine."));
    while (app.gameRunning) {
      // The game is not tied to the launcher: a stop ends the waiting only.
      if (plat::stopRequested()) {
        stopped();
        return kExitStopped;
      }
      sleepPoll();
      app.pollGame();
    }
    // The exit code alone does not decide: only a crash report or a crash without report makes the
    // run unclean.
    const bool clean = app.crashReport.empty() && !app.crashedWithoutReport;
    if (out.json) {
      out.emit(event("game")
                   .field("state", "exited")
                   .field("exitCode", app.gameExitCode)
                   .fieldOrNull("crashReport", app.crashReport));
    } else if (clean) {
      out.line(trs("The game ended normally.", "Le jeu s'est terminé normalement."));
    } else {
      out.line(trs("The game closed unexpectedly.", "Le jeu s'est fermé de façon inattendue."));
      // With no crash report, the exit code is shown instead.
      out.line("  " + (app.crashReport.empty() ? "exit code " + std::to_string(app.gameExitCode) : app.crashReport));
    }
    return clean ? kExitOk : kExitFailed;
  }

  // --- desktop entry ------------------------------------------------------

  int installEntry() {
    DesktopInstall done;
    std::string error;
    bool missing = false;
    if (!installDesktopEntry(plat::exeDir(), plat::exePath(), plat::userDataHome(), done, error, missing)) {
      out.error("desktop-entry", trs("The menu entry was not installed: ", "L'entrée de menu n'a pas été installée : ") + error);
      // When installDesktopEntry reports something missing the result is kExitUsage; any other
      // failure gives kExitFailed.
      return missing ? kExitUsage : kExitFailed;
    }
    if (out.json) {
      out.emit(event("desktopEntry").field("entry", done.entryPath).field("icons", done.iconPaths));
    } else {
      out.line(trs("Menu entry installed: ", "Entrée de menu installée : ") + done.entryPath);
      out.line(trs("Icons: ", "Icônes : ") + std::to_string(done.iconPaths.size()));
    }
    return kExitOk;
  }

  // --- rollback -----------------------------------------------------------

  int rollback() {
    // An empty name means no earlier release is kept to go back to.
    const std::string kept = releaseToGoBackTo(app);
    if (kept.empty()) {
      out.error("nothing-kept", trs("No earlier release is kept: there is nothing to go back to.",
                                    "Aucune version précédente n'est gardée : impossible de revenir en arrière."));
      return kExitFailed;
    }
    // Read before goBack so the event can name the version being left; "from" is null when the
    // version is unknown.
    const std::string leaving = app.releaseVersion;
    std::string error;
    if (!goBack(app, error)) {
      out.error("rollback-failed", updateWords({UpdateNoteKind::GoBackFailed, kept, error, 0}));
      return kExitFailed;
    }
    if (out.json) out.emit(event("rolledBack").field("version", kept).fieldOrNull("from", leaving));
    else out.line(trs("Back on version ", "Retour à la version ") + kept + ".");
    return kExitOk;
  }

  // --- file check ---------------------------------------------------------

  int checkFiles() {
    FileCheck result;
    std::string error;
    // Failing to read the file list is a usage failure, distinct from damaged files.
    if (!checkReleaseFiles(app.releaseDir, result, error)) {
      out.error("file-list", trs("The launcher's files cannot be checked: ",
                                 "Les fichiers du lanceur ne peuvent pas être vérifiés : ") +
                                 error);
      return kExitUsage;
    }
    // Any missing or changed file makes the exit code kExitFailed.
    const bool damaged = !result.missing.empty() || !result.changed.empty();
    if (out.json) {
      out.emit(event("files").field("missing", result.missing).field("changed", result.changed));
    } else {
      for (const std::string& path : result.missing) out.line(trs("Missing: ", "Manquant : ") + path);
      for (const std::string& path : result.changed) out.line(trs("Changed: ", "Modifié : ") + path);
      out.line(fileCheckWords(result));
    }
    return damaged ? kExitFailed : kExitOk;
  }

  // --- problem report -----------------------------------------------------

  int problemReport(const std::string& path) {
    std::string error;
    // The report gathers the status object as statusJsonLine captures it, next to its other
    // members.
    const std::vector<ReportMember> members = collectProblemReport(app, statusJsonLine(app));
    if (!writeReportZip(path, members, error)) {
      out.error("problem-report",
                trs("The problem report was not saved: ", "Le rapport n'a pas été enregistré : ") + error);
      return kExitFailed;
    }
    std::vector<std::string> names;
    names.reserve(members.size());
    // The member names are listed in JSON so a script can see what the archive holds.
    for (const ReportMember& m : members) names.push_back(m.name);
    if (out.json) out.emit(event("problemReport").field("file", path).field("members", names));
    else out.line(trs("Problem report saved: ", "Rapport de problème enregistré : ") + path);
    return kExitOk;
  }

  // --- status -------------------------------------------------------------

  int status() {
    std::vector<std::string> reports;
    // Every .txt file in the crashes folder counts as a crash report.
    for (const plat::FileEntry& e : plat::listFiles(app.crashesDir, ".txt")) reports.push_back(e.path);
    const bool prepared = gamePrepared(app);
    const bool rebuild = needsRebuild(app);
    // Found only when a disc is recorded and its path still exists.
    const bool discThere = !app.settings.disc.empty() && plat::pathExists(app.settings.disc);
    const std::string kept = releaseToGoBackTo(app);
    // The preflight is refreshed first, so both the JSON list and the plain lines show current
    // findings.
    refreshPreflight(app, true);
    if (out.json) {
      JsonLine j = event("status");
      j.field("launcherVersion", launcherVersion)
          .field("releaseDir", app.releaseDir)
          .fieldOrNull("sourceVersion", app.releaseVersion)
          .field("sourceCommit", app.releaseCommit)
          .fieldOrNull("missingItem", app.missingItem)
          .field("userDir", app.userDir)
          .field("portable", app.portable)
          .field("userDirWritable", app.userDirWritable)
          .field("releaseWritable", app.releaseWritable)
          .field("gameDir", app.gameDir)
          .field("buildDir", app.buildDir)
          .fieldOrNull("disc", app.settings.disc)
          .field("discAccepted", !app.settings.disc.empty())
          .field("discFound", discThere)
          .field("prepared", prepared)
          .fieldOrNull("builtFromCommit", app.builtFromCommit)
          .field("needsRebuild", rebuild)
          .field("buildPending", app.settings.buildPending)
          .field("pendingSeconds", app.settings.pendingBuildSeconds)
          .field("signaturesChecked", signaturesChecked())
          .field("selfUpdate", app.selfUpdate)
          .fieldOrNull("keptRelease", kept)
          .fieldOrNull("rolledBackVersion", app.settings.rolledBackVersion);
      // The rollback time is given only when a version was rolled back, otherwise null.
      if (!app.settings.rolledBackVersion.empty()) j.field("rolledBackAt", utcText(app.settings.rolledBackAt));
      else j.null("rolledBackAt");
      // lastBuildSeconds is null until a build has completed.
      if (app.settings.built) j.field("lastBuildSeconds", app.settings.lastBuildSeconds);
      else j.null("lastBuildSeconds");
      out.emit(j.field("crashReports", reports).field("preflight", preflightJson(app)));
      return kExitOk;
    }
    const std::string colon = trs(": ", " : ");
    const std::string yes = trs("yes", "oui"), no = trs("no", "non");
    out.line(trs("Launcher", "Lanceur") + colon + launcherVersion);
    out.line(trs("Release folder", "Dossier de la version") + colon + app.releaseDir);
    out.line(trs("Source version", "Version des sources") + colon +
             (app.releaseVersion.empty() ? trs("unknown (no release.ini)", "inconnue (pas de release.ini)")
                                         : app.releaseVersion) +
             " (" + app.releaseCommit + ")");
    if (!app.missingItem.empty()) out.line(trs("Missing", "Manquant") + colon + app.missingItem);
    std::string userLine = trs("User folder", "Dossier utilisateur") + colon + app.userDir;
    if (app.portable) userLine += trs(" (portable mode)", " (mode portable)");
    if (!app.userDirWritable) userLine += trs(" (cannot be written to)", " (impossible d'y écrire)");
    out.line(userLine);
    std::string gameLine = trs("Game folder", "Dossier du jeu") + colon + app.gameDir;
    if (!app.releaseWritable)
      gameLine += trs(" (the release folder cannot be written to)", " (le dossier de la version est en lecture seule)");
    out.line(gameLine);
    // A recorded disc is one that was accepted; the parenthesis says whether the file is still
    // where it was.
    if (app.settings.disc.empty())
      out.line(trs("Disc image: none recorded", "Image disque : aucune enregistrée"));
    else
      out.line(trs("Disc image", "Image disque") + colon + app.settings.disc + " (" +
               (discThere ? trs("accepted", "acceptée") : trs("accepted, no longer found", "acceptée, introuvable")) +
               ")");
    out.line(trs("Prepared", "Préparé") + colon + (prepared ? yes : no));
    out.line(trs("Needs a rebuild", "À reconstruire") + colon + (rebuild ? yes : no));
    out.line(trs("Preparation pending", "Préparation en attente") + colon +
             (app.settings.buildPending
                  ? yes + ", " + formatDuration(app.settings.pendingBuildSeconds) + trs(" spent so far", " passées")
                  : no));
    out.line(trs("Last preparation", "Dernière préparation") + colon +
             (app.settings.built ? formatDuration(app.settings.lastBuildSeconds) : trs("never", "jamais")));
    out.line(trs("Self-update", "Mise à jour automatique") + colon +
             (app.selfUpdate ? yes
                             : trs("no (the system's packages bring new versions)",
                                   "non (les paquets du système apportent les nouvelles versions)")));
    out.line(trs("Update signatures checked", "Signatures des mises à jour vérifiées") + colon +
             (signaturesChecked() ? yes : trs("no (checksum only)", "non (somme de contrôle seule)")));
    if (!kept.empty())
      out.line(trs("Kept to go back to", "Gardée pour revenir en arrière") + colon + kept + " (--rollback)");
    if (!app.settings.rolledBackVersion.empty())
      out.line(trs("Last update rolled back", "Dernière mise à jour annulée") + colon + app.settings.rolledBackVersion +
               trs(", on ", ", le ") + utcText(app.settings.rolledBackAt));
    out.line(trs("Crash reports", "Rapports de plantage") + colon + std::to_string(reports.size()));
    for (const std::string& r : reports) out.line("  " + r);
    // Plain status lists every finding, blocking ones included.
    reportFindings(true);
    return kExitOk;
  }
};

}  // namespace

// Runs the status command in JSON mode with default options, writing into a string instead of
// standard output; the string holds the one status object. Like status(), it refreshes the
// preflight on the App.
std::string statusJsonLine(App& app) {
  // Static, so the reference that Command keeps stays valid for the whole call.
  static const Options none;
  std::string line;
  Out out;
  out.json = true;
  out.capture = &line;
  Command{app, none, out, {}, -1, {}}.status();
  return line;
}

bool parseVideoSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  // The 'x' must have one to five digits on each side, so a width of at most 99999 cannot overflow
  // stoi. A second 'x' fails the digit check below.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5) return false;
  for (size_t i = 0; i < text.size(); i++)
    if (i != x && (text[i] < '0' || text[i] > '9')) return false;
  const int w = std::stoi(text.substr(0, x)), h = std::stoi(text.substr(x + 1));
  // At least 160x120: "1280x720" gives 1280 and 720; "100x100" fails here. On any failure width
  // and height keep their values.
  if (w < 160 || h < 120) return false;
  width = w;
  height = h;
  return true;
}

std::string headlessUsageError(const Options& o) {
  // Each command flag counts once, whatever its argument, so more than one is refused before
  // anything else is looked at.
  const int commands = int(o.verify) + int(o.prepare) + int(o.play) + int(o.status) + int(o.installDesktopEntry) +
                       int(o.rollback) + int(o.backupSaves) + int(o.restoreSavesGiven) + int(o.addToSteam) +
                       int(o.removeFromSteam) + int(o.problemReportGiven) + int(o.checkFiles);
  // The argument checks for --restore-saves and --problem-report come before the zero-command
  // check, so their own message is the one shown.
  if (commands > 1) return "Give one command: --verify, --prepare, --play, --status or another of --help's.";
  if (o.restoreSavesGiven && o.restoreSaves.empty()) return "--restore-saves needs a backup file.";
  if (o.problemReportGiven && o.problemReport.empty()) return "--problem-report needs a file name.";
  if (commands == 0) return "--json, --disc, --video-mode and --video-size go with a command; see --help.";
  if (o.verify && o.verifyImage.empty()) return "--verify needs a disc image.";
  if (o.discGiven && !o.prepare) return "--disc goes with --prepare.";
  if (o.discGiven && o.disc.empty()) return "--disc needs a disc image.";
  if ((o.videoModeGiven || o.videoSizeGiven) && !o.play) return "--video-mode and --video-size go with --play.";
  if (o.videoModeGiven && o.videoMode != "windowed" && o.videoMode != "fullscreen" && o.videoMode != "borderless")
    return "--video-mode is windowed, fullscreen or borderless.";
  // Scratch values: the size is only validated here, and applied later by play().
  int w = 0, h = 0;
  if (o.videoSizeGiven && !parseVideoSize(o.videoSize, w, h))
    return "--video-size is WIDTHxHEIGHT, at least 160x120, for example 1280x720.";
  // An empty text means the options are usable.
  return {};
}

// --help is answered before any check, and usage errors are reported before stop handlers are
// installed or the release is looked at.
int runHeadless(const Options& options) {
  plat::attachConsole();
  if (options.help) {
    plat::writeText(stdout, helpText(helpPlatform()));
    return kExitOk;
  }
  Out out;
  out.json = options.json;
  // A progress line is redrawn only on a terminal without --json.
  out.live = !options.json && plat::isTerminal(stdout);
  const std::string usage = headlessUsageError(options);
  if (!usage.empty()) {
    out.error("usage", usage);
    return kExitUsage;
  }
  plat::installStopHandlers();

  auto app = std::make_unique<App>();
  // The release folder is made absolute before the App lays out its folders from it.
  app->resolveLayout(absolutePath(options.release));
  // Checking, preparing and playing hold the release folder; the status and
  // the desktop entry only read it, and never wait.
  plat::InstanceLock lock;
  // The version is confirmed only when the update named this very launcher.
  if (options.updatedTo == launcherVersion) app->confirmVersion = launcherVersion;
  confirmRunning(*app);  // the command has begun: an update that started this launcher may let go
  // Only these commands take the release lock, and they do not wait for it. Only a lock held by
  // another launcher refuses the command; any other failure to take it lets the command run.
  if (options.verify || options.prepare || options.play || options.rollback) {
    bool busy = false;
    std::string error;
    if (!takeReleaseLock(app->releaseDir, 0, lock, busy, error) && busy) {
      out.error("busy", alreadyRunningText(uiFrench) + " " +
                            trs("Close it, or wait for what it is doing to end.",
                                "Fermez-le, ou attendez la fin de ce qu'il fait."));
      // The stop handlers are told the process may end before this early return.
      plat::stopHandled();
      return kExitBusy;
    }
  }
  Command command{*app, options, out, {}, -1, {}};
  int code = kExitOk;
  // The first flag set picks the command; headlessUsageError has already ensured only one is set.
  // Player commands are tried last.
  if (options.status) code = command.status();
  else if (options.installDesktopEntry) code = command.installEntry();
  else if (options.rollback) code = command.rollback();
  else if (options.checkFiles) code = command.checkFiles();
  else if (options.problemReportGiven) code = command.problemReport(absolutePath(options.problemReport));
  else if (options.verify) code = command.missingRelease() ? kExitUsage : command.verify(options.verifyImage);
  else if (options.prepare) code = command.prepare();
  else if (options.play) code = command.play();
  else if (options.playerCommand()) code = runPlayerCommand(*app, options);
  // The App is destroyed before the lock is released and before a console close may end the
  // process.
  app.reset();
  plat::releaseInstanceLock(lock);
  // Everything is saved: a closing console may now end the process.
  plat::stopHandled();
  return code;
}
