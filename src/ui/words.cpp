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
//   preflight findings
//   likely causes of a failure
//   the stall notice
#include "ui/words.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "prepare/duration.h"
#include "ui/views.h"
#include "update/release_signature.h"
#include "update/version.h"

// --- the status line ---------------------------------------------------------

std::string statusWords(const StatusNote& note) {
  // Each switch returns from its cases and lets None break out to an empty string, which the
  // caller takes as "nothing to say".
  switch (note.kind) {
    case StatusKind::Ready:
      // The seconds go through formatDuration, so the duration's own wording follows it; only the
      // sentence around it is translated here.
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
  // Picks only the launcher's short sentence for the kind; the disc check's own output is shown
  // elsewhere, not joined in.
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
  // CouldNotStart and Exited are worded by the launcher; Script, and any kind not listed, fall
  // through to the script's own message.
  switch (progress.failure) {
    case BuildFailure::CouldNotStart:
      // The system's error text is appended as stored, untranslated, after the translated lead-in.
      return trs("The build could not start: ", "La préparation n'a pas pu démarrer : ") + progress.errorMessage;
    case BuildFailure::Exited:
      // The exit code is printed as a plain integer, for example "(exit code 3)."; a negative code
      // keeps its minus sign.
      return trs("The build stopped unexpectedly (exit code ", "La préparation s'est arrêtée (code ") +
             std::to_string(progress.exitCode) + ").";
    case BuildFailure::Script:
      break;
  }
  // Reached for BuildFailure::Script: the script wrote the reason, so its text is returned whole.
  return progress.errorMessage;
}

// --- release check failures --------------------------------------------------

std::string checkFailureWords(CheckFailure failure, int httpStatus, const std::string& error) {
  // Gives the reason alone, in lower case and without a full stop, so checkFailedSentence can put
  // it after "Could not check: ".
  switch (failure) {
    case CheckFailure::NoRelease:
      return trs("no release published yet", "aucune version publiée pour l'instant");
    case CheckFailure::HttpStatus:
      // Needs no translation: "HTTP 404" reads the same in both languages.
      return "HTTP " + std::to_string(httpStatus);
    case CheckFailure::CouldNotStart:
      return trs("the check could not start: ", "la vérification n'a pas pu démarrer : ") + error;
    case CheckFailure::ProxyLogin:
      return trs("the proxy asks for a login", "le proxy demande un identifiant");
    case CheckFailure::RateLimited:
      return trs("too many requests from this network", "trop de demandes depuis ce réseau");
    case CheckFailure::Transfer:
      // A transfer failure has no launcher words of its own; the transfer's error text is the
      // reason.
      break;
  }
  return error;
}

std::string checkFailedSentence(CheckFailure failure, int httpStatus, const std::string& error, int64_t retryAt) {
  // These two kinds get their own whole sentences instead of the "Could not check: " form used for
  // every other kind.
  if (failure == CheckFailure::ProxyLogin) return trs("The proxy asks for a login.", "Le proxy demande un identifiant.");
  if (failure == CheckFailure::RateLimited) {
    std::string when;
    // A retryAt of zero or less means no time is known, leaves `when` empty and gives the sentence
    // without a time.
    if (retryAt > 0) {
      // The seconds since 1970 become a time_t, so localtime can turn them into the player's local
      // clock time.
      const std::time_t t = std::time_t(retryAt);
      char text[16] = {};
      std::tm local{};
      // localtime returns a pointer to storage it shares between calls, so the fields are copied
      // out at once; when it returns null, `local` keeps its zeroed fields.
      if (const std::tm* lt = std::localtime(&t)) local = *lt;  // the frame loop's thread only
      // "%H:%M" writes five characters, such as "14:05", which fits the 16-byte buffer with its
      // terminator.
      std::strftime(text, sizeof text, "%H:%M", &local);
      when = text;
    }
    // The empty case is tested after formatting, so both a missing retryAt and an empty strftime
    // result give the sentence without a clock time.
    if (when.empty())
      return trs("GitHub is limiting requests from your network; the launcher will ask again later.",
                 "GitHub limite les demandes venant de votre réseau ; le lanceur redemandera plus tard.");
    return trs("GitHub is limiting requests from your network; the launcher will ask again after ",
               "GitHub limite les demandes venant de votre réseau ; le lanceur redemandera après ") +
           when + ".";
  }
  // For example HttpStatus with 503 gives "Could not check: HTTP 503.".
  return trs("Could not check: ", "Vérification impossible : ") + checkFailureWords(failure, httpStatus, error) + ".";
}

// --- update notes ------------------------------------------------------------

namespace {

// `refusal` is compared against the Refusal constants; `detail` is the refusal's own text and is
// shown untranslated inside parentheses.
std::string refusalWords(int refusal, const std::string& detail) {
  std::string why;
  switch (refusal) {
    // Unreadable and Malformed share one sentence: in both cases the signature could not be
    // checked at all.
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
    // Every refusal code not listed above, whatever its value, is reported as a download that does
    // not match the signed release.
    default:
      why = trs("The download does not match the signed release", "Le téléchargement ne correspond pas à la version signée");
      break;
  }
  // The sentence always ends by saying nothing was installed and the file was deleted, whichever
  // reason came before it.
  return why + " (" + detail + "). " +
         trs("Nothing was installed and the file was deleted.", "Rien n'a été installé et le fichier a été supprimé.");
}

}  // namespace

// Joins translated pieces with the stored facts: the note's version, its detail text, its code,
// and the running launcherVersion.
std::string updateWords(const UpdateNote& note) {
  // v is the version the update was about; launcherVersion is the one now running, and the
  // sentences below set the two against each other.
  const std::string& v = note.version;
  switch (note.kind) {
    // Here the update reported success but the running launcher did not change version, and the
    // sentence tells the player it is not tried again.
    case UpdateNoteKind::NotTakenEffect:
      return trs("Version ", "La version ") + v +
             trs(" was installed, but the launcher is still version ",
                 " a été installée, mais le lanceur est resté en version ") +
             launcherVersion + trs(": the update is not tried again.", " : la mise à jour n'est pas relancée.");
    case UpdateNoteKind::NotNewer:
      return trs("Version ", "La version ") + v +
             trs(" is not newer than this launcher (", " n'est pas plus récente que ce lanceur (") + launcherVersion +
             trs("): nothing was installed.", ") : rien n'a été installé.");
    // note.detail is the transfer's own error text, kept as it was stored.
    case UpdateNoteKind::DownloadFailed:
      return trs("The download failed: ", "Le téléchargement a échoué : ") + note.detail + ".";
    case UpdateNoteKind::ProxyLogin:
      return trs("The proxy asks for a login.", "Le proxy demande un identifiant.");
    case UpdateNoteKind::SavesNotKept:
      return trs("The saves could not be backed up, so the update was not installed: ",
                 "Les sauvegardes n'ont pas pu être copiées, la mise à jour n'a pas été installée : ") +
             note.detail + ".";
    // note.code holds the refusal kind and note.detail its particulars; refusalWords builds the
    // full sentence from both.
    case UpdateNoteKind::Refused:
      return refusalWords(note.code, note.detail);
    case UpdateNoteKind::CouldNotStart:
      return trs("The update could not start: ", "La mise à jour n'a pas pu démarrer : ") + note.detail;
    case UpdateNoteKind::RestartFailed:
      return trs("Version ", "La version ") + v +
             trs(" is installed: start the launcher again. ", " est installée : relancez le lanceur. ") + note.detail;
    // The script already wrote a readable message, so it is shown alone with no lead-in.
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
    // None breaks to the empty return, meaning there is no update note to show.
    case UpdateNoteKind::None:
      break;
  }
  return {};
}

// --- preflight findings ------------------------------------------------------

namespace {

// Gigabytes with one decimal, the comma of the language.
std::string gigabytes(uint64_t bytes) {
  // Thirty-two bytes hold any uint64_t divided down to gigabytes and printed with one decimal.
  char text[32];
  // Divides by 2^30, so the gigabytes are binary: 5368709120 bytes print as "5.0".
  std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1073741824.0);
  std::string out = text;
  // In French the decimal point becomes a comma, so "5.0" is shown as "5,0".
  if (uiFrench) std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

// The version is packed as a major count of kGlMinors plus a minor; the quotient is printed as the
// major and the remainder as the minor.
std::string glVersionText(uint64_t version) {
  return std::to_string(version / kGlMinors) + "." + std::to_string(version % kGlMinors);
}

}  // namespace

// have and need mean different things per id: bytes for disk and memory, packed OpenGL versions,
// and character counts for the path length.
std::string preflightWords(const PreflightFinding& f) {
  switch (f.id) {
    // Both amounts go through gigabytes(), so they follow the language's decimal comma.
    case PreflightId::DiskSpace:
      return trs("Not enough free space: ", "Pas assez d'espace libre : ") + gigabytes(f.have) +
             trs(" GB free, ", " Go libres, ") + gigabytes(f.need) +
             trs(" GB needed. Free some space or move the launcher's folder to another drive.",
                 " Go nécessaires. Libérez de la place ou placez le dossier du lanceur sur un autre disque.");
    case PreflightId::Memory:
      return trs("This computer has ", "Cet ordinateur a ") + gigabytes(f.have) +
             trs(" GB of memory, the game asks for ", " Go de mémoire, le jeu en demande ") + gigabytes(f.need) +
             trs(" GB. Close other programs while it prepares.",
                 " Go. Fermez les autres programmes pendant la préparation.");
    // f.detail names the missing processor features as they were found; it is not translated.
    case PreflightId::CpuFeatures:
      return trs("The processor lacks ", "Le processeur n'a pas ") + f.detail +
             trs(", which the game needs: it cannot run on this computer.",
                 ", dont le jeu a besoin : il ne pourra pas tourner sur cet ordinateur.");
    case PreflightId::GlVersion:
      return trs("The graphics card offers OpenGL ", "La carte graphique offre OpenGL ") + glVersionText(f.have) +
             trs(", the game asks for ", ", le jeu demande ") + glVersionText(f.need) +
             trs(". Update the graphics driver.", ". Mettez à jour le pilote graphique.");
    case PreflightId::ReleaseNotWritable:
      return trs("The launcher's folder cannot be written to. Move it to a folder you own, for example in Documents.",
                 "Impossible d'écrire dans le dossier du lanceur. Déplacez-le dans un dossier à vous, par exemple dans "
                 "Documents.");
    case PreflightId::TemporaryFolder:
      return trs(
          "The launcher runs from a temporary folder or from inside an archive. Unzip the whole download to a "
          "folder of your own and start it from there.",
          "Le lanceur tourne depuis un dossier temporaire ou l'intérieur d'une archive. Décompressez tout le "
          "téléchargement dans un dossier à vous et lancez-le de là.");
    // f.detail is the sync service's name, inserted as stored.
    case PreflightId::SyncedFolder:
      return trs("The launcher's folder is kept in sync by a cloud service (",
                 "Le dossier du lanceur est synchronisé dans le nuage (") +
             f.detail +
             trs("): preparing writes thousands of files there. Move it outside that folder.",
                 ") : la préparation y écrit des milliers de fichiers. Placez-le hors de ce dossier.");
    // Unlike the other findings, have and need are printed as whole numbers: they count
    // characters, not bytes.
    case PreflightId::PathTooLong:
      return trs("The launcher's folder path is too long (", "Le chemin du dossier du lanceur est trop long (") +
             std::to_string(f.have) + trs(" characters, at most ", " caractères, au plus ") + std::to_string(f.need) +
             trs("). Move it to a short path, such as C:\\Games\\Veyra.",
                 "). Déplacez-le vers un chemin court, comme C:\\Jeux\\Veyra.");
  }
  // Returned for an id the switch does not cover, so no sentence is shown.
  return {};
}

// --- likely causes of a failure ----------------------------------------------

CauseWords causeWords(FailureCause cause) {
  // Each cause returns two sentences, what went wrong and what to do, which callers can show apart
  // or join through likelyCauseLine.
  switch (cause) {
    case FailureCause::DiskFull:
      return {trs("The drive is full.", "Le disque est plein."),
              trs("Free some space on the drive of the launcher's folder, then try again.",
                  "Libérez de la place sur le disque du dossier du lanceur, puis réessayez.")};
    case FailureCause::Permission:
      return {trs("A file or folder could not be written: permission was refused.",
                  "Un fichier ou un dossier n'a pas pu être écrit : l'accès a été refusé."),
              trs("Move the launcher's folder to one you own (for example in your user folder), then try again.",
                  "Déplacez le dossier du lanceur dans un dossier à vous (par exemple votre dossier utilisateur), "
                  "puis réessayez.")};
    case FailureCause::FileLocked:
      return {trs("A file was in use by another program, or antivirus software took it.",
                  "Un fichier était utilisé par un autre programme, ou un antivirus l'a pris."),
              trs("Close the game and other programs using the folder; if antivirus software quarantined a file, "
                  "restore it and exclude the launcher's folder, then try again.",
                  "Fermez le jeu et les programmes qui utilisent le dossier ; si un antivirus a mis un fichier en "
                  "quarantaine, restaurez-le et excluez le dossier du lanceur, puis réessayez.")};
    case FailureCause::OutOfMemory:
      return {trs("The computer ran out of memory.", "L'ordinateur a manqué de mémoire."),
              trs("Close other programs (browsers take a lot), then try again: it continues where it stopped.",
                  "Fermez les autres programmes (les navigateurs en prennent beaucoup), puis réessayez : la "
                  "préparation reprend là où elle s'était arrêtée.")};
    case FailureCause::DiscUnreadable:
      return {trs("The disc image could not be read: the drive or the copy has a fault.",
                  "L'image disque n'a pas pu être lue : le support ou la copie est défectueux."),
              trs("Copy the image to another drive, or make a fresh copy of your disc, and select it again.",
                  "Copiez l'image sur un autre disque, ou refaites une copie de votre disque, et choisissez-la à "
                  "nouveau.")};
    case FailureCause::PathTooLong:
      return {trs("A path was too long for the preparing tools.", "Un chemin était trop long pour les outils."),
              trs("Move the launcher's folder to a short path, such as C:\\Games\\Veyra, then try again.",
                  "Déplacez le dossier du lanceur vers un chemin court, comme C:\\Jeux\\Veyra, puis réessayez.")};
    case FailureCause::KitFileMissing:
      return {trs("A file of the launcher's toolkit is missing.", "Un fichier de la boîte à outils du lanceur manque."),
              trs("Unzip the whole download again, keeping its folders together; if antivirus software removed a "
                  "file, restore it.",
                  "Décompressez à nouveau tout le téléchargement, en gardant ses dossiers ensemble ; si un antivirus "
                  "a supprimé un fichier, restaurez-le.")};
    // None and any unlisted cause return both strings empty.
    case FailureCause::None:
      break;
  }
  return {};
}

std::string likelyCauseLine(FailureCause cause) {
  // The early return keeps "Likely cause: " from appearing on its own, since None's words are both
  // empty.
  if (cause == FailureCause::None) return {};
  const CauseWords words = causeWords(cause);
  // Cause and fix are joined by one space, for example "Likely cause: The drive is full. Free some
  // space…".
  return trs("Likely cause: ", "Cause probable : ") + words.cause + " " + words.fix;
}

// --- the stall notice --------------------------------------------------------

std::string stallWords(double silentSeconds) {
  // Whole minutes, rounded down: 179 silent seconds give floor(2.98) = 2, so "2 min".
  const std::string minutes = std::to_string(std::lround(std::floor(silentSeconds / 60)));
  return trs("No news from this step for ", "Aucune nouvelle de cette étape depuis ") + minutes +
         trs(" min. It may be stuck.", " min. Elle est peut-être bloquée.");
}

std::string fileCheckWords(const FileCheck& result) {
  // Missing and changed files are counted together; only the one-file case tells the two apart.
  const size_t damaged = result.missing.size() + result.changed.size();
  // With nothing damaged, `listed` gives the number of files that were checked, for example "All
  // 412 of the launcher's files are in place."
  if (damaged == 0)
    return trs("All ", "Les ") + std::to_string(result.listed) +
           trs(" of the launcher's files are in place.", " fichiers du lanceur sont en place.");
  // When exactly one file is damaged, the missing list decides which singular sentence fits.
  if (damaged == 1)
    return result.missing.size() == 1 ? trs("1 file is missing.", "1 fichier manque.")
                                      : trs("1 file has changed.", "1 fichier a changé.");
  // Two or more damaged files get one sentence with the total, for example 2 missing and 1 changed
  // gives "3 files are missing or changed."
  return std::to_string(damaged) + trs(" files are missing or changed.", " fichiers manquent ou ont changé.");
}
