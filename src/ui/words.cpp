// The words for what happened, in the interface's language at the moment they
// are asked for. Facts are put in as they were stored: a system's, a
// script's or a transfer's own text is never translated.
//
// Index
//   the status line
//   disc rejections
//   build failures
//   release check failures
//   update notes
#include "ui/words.h"

#include <cstdint>
#include <ctime>

#include "prepare/duration.h"
#include "ui/views.h"
#include "update/release_signature.h"
#include "update/version.h"

// --- the status line ---------------------------------------------------------

std::string statusWords(const StatusNote& note) {
  switch (note.kind) {
    case StatusKind::Ready:
      return trs("The game is ready. Prepared in ", "Le jeu est prêt. Préparé en ") + formatDuration(note.seconds) +
             ".";
    case StatusKind::Stopped:
      return trs("Stopped. Preparing continues from there next time.",
                 "Arrêté. La préparation reprendra à partir de là.");
    case StatusKind::None:
      break;
  }
  return {};
}

// --- disc rejections ---------------------------------------------------------

std::string rejectionWords(DiscRejection rejection) {
  switch (rejection) {
    case DiscRejection::CouldNotCheck:
      return trs("The disc could not be checked.", "Le disque n'a pas pu être vérifié.");
    case DiscRejection::AnotherGame:
      return trs("This disc image is another game.", "Cette image disque est un autre jeu.");
    case DiscRejection::Modified:
      return trs("This copy differs from the USA disc: modified or damaged. Make a fresh copy of your disc.",
                 "Cette copie diffère du disque américain : modifiée ou abîmée. Refaites une copie de votre disque.");
    case DiscRejection::Missing:
      return trs("This file is no longer there.", "Ce fichier n'existe plus.");
    case DiscRejection::NotAnImage:
      return trs("This file is not a PS2 disc image.", "Ce fichier n'est pas une image disque PS2.");
    case DiscRejection::None:
      break;
  }
  return {};
}

// --- build failures ----------------------------------------------------------

std::string buildFailureWords(const BuildProgress& progress) {
  switch (progress.failure) {
    case BuildFailure::CouldNotStart:
      return trs("The build could not start: ", "La préparation n'a pas pu démarrer : ") + progress.errorMessage;
    case BuildFailure::Exited:
      return trs("The build stopped unexpectedly (exit code ", "La préparation s'est arrêtée (code ") +
             std::to_string(progress.exitCode) + ").";
    case BuildFailure::Script:
      break;
  }
  return progress.errorMessage;
}

// --- release check failures --------------------------------------------------

std::string checkFailureWords(CheckFailure failure, int httpStatus, const std::string& error) {
  switch (failure) {
    case CheckFailure::NoRelease:
      return trs("no release published yet", "aucune version publiée pour l'instant");
    case CheckFailure::HttpStatus:
      return "HTTP " + std::to_string(httpStatus);
    case CheckFailure::CouldNotStart:
      return trs("the check could not start: ", "la vérification n'a pas pu démarrer : ") + error;
    case CheckFailure::ProxyLogin:
      return trs("the proxy asks for a login", "le proxy demande un identifiant");
    case CheckFailure::RateLimited:
      return trs("too many requests from this network", "trop de demandes depuis ce réseau");
    case CheckFailure::Transfer:
      break;
  }
  return error;
}

std::string checkFailedSentence(CheckFailure failure, int httpStatus, const std::string& error, int64_t retryAt) {
  if (failure == CheckFailure::ProxyLogin) return trs("The proxy asks for a login.", "Le proxy demande un identifiant.");
  if (failure == CheckFailure::RateLimited) {
    std::string when;
    if (retryAt > 0) {
      const std::time_t t = std::time_t(retryAt);
      char text[16] = {};
      std::tm local{};
      if (const std::tm* lt = std::localtime(&t)) local = *lt;  // the frame loop's thread only
      std::strftime(text, sizeof text, "%H:%M", &local);
      when = text;
    }
    if (when.empty())
      return trs("GitHub is limiting requests from your network; the launcher will ask again later.",
                 "GitHub limite les demandes venant de votre réseau ; le lanceur redemandera plus tard.");
    return trs("GitHub is limiting requests from your network; the launcher will ask again after ",
               "GitHub limite les demandes venant de votre réseau ; le lanceur redemandera après ") +
           when + ".";
  }
  return trs("Could not check: ", "Vérification impossible : ") + checkFailureWords(failure, httpStatus, error) + ".";
}

// --- update notes ------------------------------------------------------------

namespace {

std::string refusalWords(int refusal, const std::string& detail) {
  std::string why;
  switch (refusal) {
    case RefusalUnreadable:
    case RefusalMalformed:
      why = trs("This release's signature could not be checked", "La signature de cette version n'a pas pu être vérifiée");
      break;
    case RefusalBadSignature:
      why = trs("This release is not signed by the project", "Cette version n'est pas signée par le projet");
      break;
    case RefusalOtherRelease:
      why = trs("The signature belongs to another release", "La signature appartient à une autre version");
      break;
    default:
      why = trs("The download does not match the signed release", "Le téléchargement ne correspond pas à la version signée");
      break;
  }
  return why + " (" + detail + "). " +
         trs("Nothing was installed and the file was deleted.", "Rien n'a été installé et le fichier a été supprimé.");
}

}  // namespace

std::string updateWords(const UpdateNote& note) {
  const std::string& v = note.version;
  switch (note.kind) {
    case UpdateNoteKind::NotTakenEffect:
      return trs("Version ", "La version ") + v +
             trs(" was installed, but the launcher is still version ",
                 " a été installée, mais le lanceur est resté en version ") +
             launcherVersion + trs(": the update is not tried again.", " : la mise à jour n'est pas relancée.");
    case UpdateNoteKind::NotNewer:
      return trs("Version ", "La version ") + v +
             trs(" is not newer than this launcher (", " n'est pas plus récente que ce lanceur (") + launcherVersion +
             trs("): nothing was installed.", ") : rien n'a été installé.");
    case UpdateNoteKind::DownloadFailed:
      return trs("The download failed: ", "Le téléchargement a échoué : ") + note.detail + ".";
    case UpdateNoteKind::ProxyLogin:
      return trs("The proxy asks for a login.", "Le proxy demande un identifiant.");
    case UpdateNoteKind::SavesNotKept:
      return trs("The saves could not be backed up, so the update was not installed: ",
                 "Les sauvegardes n'ont pas pu être copiées, la mise à jour n'a pas été installée : ") +
             note.detail + ".";
    case UpdateNoteKind::Refused:
      return refusalWords(note.code, note.detail);
    case UpdateNoteKind::CouldNotStart:
      return trs("The update could not start: ", "La mise à jour n'a pas pu démarrer : ") + note.detail;
    case UpdateNoteKind::RestartFailed:
      return trs("Version ", "La version ") + v +
             trs(" is installed: start the launcher again. ", " est installée : relancez le lanceur. ") + note.detail;
    case UpdateNoteKind::ScriptError:
      return note.detail;
    case UpdateNoteKind::ScriptStopped:
      return trs("The update stopped (exit code ", "La mise à jour s'est arrêtée (code ") +
             std::to_string(note.code) + ").";
    case UpdateNoteKind::RolledBack:
      return trs("The update to ", "La mise à jour vers la version ") + v +
             trs(" could not start. You are back on ", " n'a pas pu démarrer. Vous êtes revenu à la version ") +
             launcherVersion + ".";
    case UpdateNoteKind::RollbackFailed:
      return trs("The update to ", "La mise à jour vers la version ") + v +
             trs(" could not start, and going back failed: ", " n'a pas pu démarrer, et le retour a échoué : ") +
             note.detail;
    case UpdateNoteKind::GoBackFailed:
      return trs("Going back to version ", "Le retour à la version ") + v + trs(" failed: ", " a échoué : ") +
             note.detail;
    case UpdateNoteKind::None:
      break;
  }
  return {};
}
