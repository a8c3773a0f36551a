// Checks a disc image with the build script's check mode, records an accepted
// image and classifies a rejection, which the interface puts into words.
#include "prepare/disc_check.h"
#include "app/activity.h"
#include "app/app.h"
#include "app/digest.h"
#include "app/window.h"
#include "diagnose/failure_cause.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "prepare/base_args.h"
#include "ui/views.h"

namespace {

enum class DiscLine { Accepted, Rejected, Ignored, Other };
constexpr std::string_view kRejectedPrefix = "ERROR verify ";

DiscLine classifyDiscLine(std::string_view line) {
  if (line.substr(0, 2) == "OK") return DiscLine::Accepted;
  if (line.substr(0, kRejectedPrefix.size()) == kRejectedPrefix) return DiscLine::Rejected;
  if (line.empty() || line.substr(0, 4) == "INFO") return DiscLine::Ignored;
  return DiscLine::Other;
}

}  // namespace

void readDiscCheckLine(DiscVerdict& verdict, const std::string& line) {
  verdict.lastLines.push_back(line);
  if (verdict.lastLines.size() > kLogTailLines) verdict.lastLines.pop_front();
  switch (classifyDiscLine(line)) {
    case DiscLine::Accepted:
      verdict.okLine = line;
      break;
    case DiscLine::Rejected:
      verdict.reason = line.substr(kRejectedPrefix.size());
      break;
    case DiscLine::Other:
      if (verdict.reason.empty()) verdict.reason = line;  // the script's first unexplained words
      break;
    case DiscLine::Ignored:
      break;
  }
}

DiscVerdict readDiscCheckOutput(const std::vector<std::string>& lines) {
  DiscVerdict verdict;
  for (const std::string& line : lines) readDiscCheckLine(verdict, line);
  return verdict;
}

plat::KeepLine discCheckKeepLine() {
  // Follows whether the verdict still has no reason, as readDiscCheckLine would.
  return [reasonEmpty = true](std::string_view line) mutable {
    switch (classifyDiscLine(line)) {
      case DiscLine::Accepted:
        return true;
      case DiscLine::Rejected:
        reasonEmpty = line.size() == kRejectedPrefix.size();
        return true;
      case DiscLine::Other:
        if (!reasonEmpty) return false;
        reasonEmpty = false;
        return true;
      case DiscLine::Ignored:
        return false;
    }
    return false;
  };
}

DiscRejection classifyDiscRejection(const std::string& reason) {
  if (reason.find("boots") != std::string::npos) return DiscRejection::AnotherGame;
  if (reason.find("SHA-1") != std::string::npos) return DiscRejection::Modified;
  if (reason.find("does not exist") != std::string::npos) return DiscRejection::Missing;
  return DiscRejection::NotAnImage;
}

void App::chooseDiscImage() {
  // Asked before the dialog too: a file picked for a check that cannot start would be dropped silently.
  if (!canStart(*this, Activity::DiscCheck)) return;
  if (pickDiscImage) {
    const std::string path = pickDiscImage();
    if (!path.empty()) startDiscCheck(path);
    return;
  }
  // The system's dialog cannot be driven with a gamepad, hardly by touch, and
  // some desktops have none.
  if (lastInputGamepad || lastInputTouch || fileDialogForsaken || !plat::hasFileChooser()) {
    openDiscPicker(*this);
    return;
  }
  discCheckTab = currentTab;  // the wait shows where the dialog was asked for
  fileDialog = plat::showFileDialog(nativeWindowHandle(),
                                    tr("Select your Emberfall disc image", "Choisir l'image disque de Emberfall"),
                                    tr("Disc images", "Images disque"), tr("All files", "Tous les fichiers"));
}

void App::pollFileDialog() {
  if (!fileDialog || !fileDialog->done) return;
  const std::shared_ptr<plat::FileDialogAnswer> answer = std::move(fileDialog);
  fileDialog.reset();
  // A dialog that could not open is no answer from the player: offer ours.
  if (!answer->error.empty()) openDiscPicker(*this);
  else if (!answer->path.empty()) startDiscCheck(answer->path);
}

void App::stopWaitingForFileDialog() {
  fileDialog.reset();
  fileDialogForsaken = true;
}

void App::startDiscCheck(const std::string& imagePath) {
  if (!canStart(*this, Activity::DiscCheck)) return;
  std::vector<std::string> args = buildScriptBaseArgs(*this);
  args.insert(args.end(), {"--check", "--disc", imagePath});
  discRejection = DiscRejection::None;
  discCheckOutput.clear();
  discCheckTab = currentTab;
  discCheckVerdict = DiscVerdict();
  diagnosis.discCause = FailureCause::None;
  std::string error;
  if (plat::startProcess(discCheck, pythonExe, args, sourceDir, true, error, discCheckKeepLine())) {
    discChecking = true;
    discCheckImage = imagePath;
  } else {
    discRejection = DiscRejection::CouldNotCheck;
    discCheckOutput = error;
    diagnosis.discCause = findFailureCause(error, {});
  }
}

void App::pollDiscCheck() {
  if (!discChecking) return;
  // Taken as they come, so a chatty check never piles up its output.
  for (const std::string& line : plat::takeLines(discCheck)) readDiscCheckLine(discCheckVerdict, line);
  if (plat::isRunning(discCheck)) return;
  plat::waitOutputEnd(discCheck, 1000);
  for (const std::string& line : plat::takeLines(discCheck)) readDiscCheckLine(discCheckVerdict, line);
  const DiscVerdict verdict = discCheckVerdict;
  discChecking = false;
  if (!verdict.okLine.empty() && plat::exitCode(discCheck) == 0) {
    settings.disc = discCheckImage;
    saveSettings();
    stage = Ready;
    currentTab = 0;
    status = {};
  } else {
    discCheckOutput = verdict.reason;
    discRejection = classifyDiscRejection(verdict.reason);
    // Only a reason the script did not give itself can have a cause of its own:
    // "another game" or "modified" are the answer, not a failure.
    if (discRejection == DiscRejection::NotAnImage)
      diagnosis.discCause = findFailureCause(verdict.reason, {verdict.lastLines.begin(), verdict.lastLines.end()},
                                             plat::exitCode(discCheck));
  }
}

void digestDiscCheck(Digest& d, App& app) {
  d.add(app.discChecking);
  d.add(bool(app.fileDialog));
  d.add(app.discCheckImage);
  d.add(int(app.discRejection));
  d.add(app.discCheckOutput);
  d.add(app.discCheckTab);
  d.add(app.settings.disc);  // an accepted image is recorded here
}
