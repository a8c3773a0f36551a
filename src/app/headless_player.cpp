// --backup-saves, --restore-saves, --add-to-steam and --remove-from-steam:
// the same operations as the Maintenance tab's rows, with the same words.
// One line (or one JSON object) says what happened; a failure goes to
// standard error in plain mode.
#include "app/headless_player.h"

#include "app/json_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/app.h"
#include "app/headless.h"
#include "app/json_line.h"
#include "app/options.h"
#include "plat/console.h"
#include "plat/text.h"
#include "saves/backups.h"
#include "steam/steam_library.h"
#include "ui/player_things.h"
#include "update/version.h"

namespace {

// Named ties an outcome kind, stored as int so one struct serves both enums, to the code the JSON
// output gives it and to whether it counts as done; named() looks entries up and report() turns
// the entry into output and an exit code.
struct Named {
  int kind;
  const char* code;
  bool ok;
};

// The outcome kinds as the JSON output names them, and which count as done.
constexpr Named kSavesNames[] = {
    {int(SavesOutcomeKind::BackedUp), "backed-up", true},
    {int(SavesOutcomeKind::Unchanged), "unchanged", true},
    {int(SavesOutcomeKind::NothingToBackUp), "nothing-to-back-up", true},
    {int(SavesOutcomeKind::BackupFailed), "backup-failed", false},
    {int(SavesOutcomeKind::Restored), "restored", true},
    {int(SavesOutcomeKind::RestoreRefused), "refused", false},
    {int(SavesOutcomeKind::RestoreDamaged), "damaged", false},
    {int(SavesOutcomeKind::RestoreFailed), "restore-failed", false},
};
// already-there and not-there count as done, so adding twice or removing an entry that is not
// there still exits 0.
constexpr Named kSteamNames[] = {
    {int(SteamOutcomeKind::Added), "added", true},
    {int(SteamOutcomeKind::AlreadyThere), "already-there", true},
    {int(SteamOutcomeKind::Removed), "removed", true},
    {int(SteamOutcomeKind::NotThere), "not-there", true},
    {int(SteamOutcomeKind::NoSteam), "no-steam", false},
    {int(SteamOutcomeKind::NoAccount), "no-account", false},
    {int(SteamOutcomeKind::SteamRunning), "steam-running", false},
    {int(SteamOutcomeKind::Damaged), "damaged", false},
    {int(SteamOutcomeKind::Failed), "failed", false},
};

// A linear search by kind; a kind missing from the table gets the last entry, which is
// restore-failed or failed, both not done, so an unlisted outcome exits 1.
template <size_t N>
const Named& named(const Named (&table)[N], int kind) {
  for (const Named& n : table)
    if (n.kind == kind) return n;
  return table[N - 1];
}

// The exit code comes from result.ok alone: 0 when done, 1 otherwise, in both output modes.
int report(bool json, const char* event, const Named& result, const std::string& message, const std::string& file,
           int accounts) {
  if (json) {
    JsonLine line;
    line.field("event", event).field("result", result.code).fieldOrNull("file", file);
    // A negative count means no count applies, as for the saves commands, which pass -1, and the
    // field is then left out.
    if (accounts >= 0) line.field("accounts", accounts);
    line.field("message", message).write(stdout);
  } else {
    // Plain mode prints the message alone; a failure goes to standard error, so standard output
    // carries only what was done.
    plat::writeText(result.ok ? stdout : stderr, message + "\n");
  }
  return result.ok ? kExitOk : kExitFailed;
}

}  // namespace

// The saves commands are checked first; when neither saves option is set, the Steam branch runs,
// adding when addToSteam is set and removing otherwise.
int runPlayerCommand(App& app, const Options& options) {
  if (options.backupSaves || options.restoreSavesGiven) {
    SavesOutcome outcome;
    if (options.backupSaves) {
      std::string error;
      // The error text is not read; the outcome is taken from app.saves.last after the call.
      backupSaves(app, BackupReason::OnRequest, error);
      outcome = app.saves.last;
    } else {
      std::error_code ec;
      // The backup's path is made absolute against the current folder, e.g. "saves.zip" run from
      // /tmp becomes /tmp/saves.zip; if that fails, the text as given is passed on.
      const auto path = std::filesystem::absolute(plat::pathFromUtf8(options.restoreSaves), ec);
      outcome = restoreBackup(app, ec ? options.restoreSaves : plat::pathToUtf8(path));
    }
    return report(options.json, "saves", named(kSavesNames, int(outcome.kind)), savesOutcomeText(outcome), outcome.file,
                  -1);
  }
  const SteamOutcome outcome = options.addToSteam ? addToSteam(app) : removeFromSteam(app);
  return report(options.json, "steam", named(kSteamNames, int(outcome.kind)), steamOutcomeText(outcome), outcome.file,
                outcome.accounts);
}
