// The player's saves kept safe: everything in the user folder that the game
// and the player made (the memory cards, video.ini), zipped into
// user/backups/ before an update is installed, before the first game after an
// update or a rebuild, and on request; and put back from one of those zips.
// What happened is kept as a kind and its facts; the interface and the
// headless commands put it into words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "saves/zip_archive.h"

struct App;

enum class BackupReason { OnRequest, BeforeUpdate, BeforeFirstRun, BeforeRestore };

enum class SavesOutcomeKind {
  None,
  BackedUp,         // a new backup was made: `file`
  Unchanged,        // the saves are those of the newest backup: `file`, nothing new kept
  NothingToBackUp,  // the user folder holds no saves yet
  BackupFailed,     // `detail`
  Restored,         // `file` was put back; the saves before it are in `previous` (or were already kept)
  RestoreRefused,   // the game (or another long activity) runs
  RestoreDamaged,   // `file` is no sound backup: `detail`
  RestoreFailed,    // `detail`; the saves are as they were
};

struct SavesOutcome {
  SavesOutcomeKind kind = SavesOutcomeKind::None;
  BackupReason reason = BackupReason::OnRequest;
  std::string file;      // the backup made, found or restored
  std::string previous;  // for a restore: the backup of the saves it replaced
  std::string detail;    // what failed, with the system's words
};

// One backup file, as its name describes it.
struct BackupInfo {
  std::string path, name;
  std::string date;     // YYYY-MM-DD, local time
  std::string time;     // HH:MM:SS
  int sequence = 0;     // a second backup within the same second: 2, 3...
  std::string version;  // the launcher's version that made it
  BackupReason reason = BackupReason::OnRequest;
  uint64_t size = 0;
};

// What the App keeps about the saves between frames.
struct SavesState {
  SavesOutcome last;               // the last backup or restore, shown in Maintenance
  bool chooserOpen = false;        // "Restore a backup…" asks for its list
  std::vector<BackupInfo> listed;  // the list shown, newest first
  bool listKnown = false;          // `listed` was read since the last backup or restore
};

constexpr int kKeptBackups = 10;

std::string backupsFolder(const std::string& userDir);
// The name a backup gets; `sequence` above 1 marks a second one in the same second.
std::string backupFileName(const std::string& date, const std::string& time, int sequence, const std::string& version,
                           BackupReason reason);
// Reads a name made by backupFileName; false for any other file.
bool parseBackupName(const std::string& name, BackupInfo& info);
// The backups in the user folder, newest first; other files there are ignored.
std::vector<BackupInfo> listBackups(const std::string& userDir);

// The saves in the user folder, by name: every file except the logs, the
// crash reports, the backups, launcher.ini and a restore's work folders.
bool collectSaves(const std::string& userDir, std::vector<ZipEntry>& saves, std::string& error);

// Backs the saves up now, stamped with the local date and time and `version`.
// Keeps the newest ten; `keep` (a backup's path) is never the one let go.
SavesOutcome makeBackup(const std::string& userDir, BackupReason reason, const std::string& version,
                        const std::string& keep = {});

// The hook for each moment a backup is due: backs up, records the outcome in
// the App, and returns false with `error` only when the saves exist and could
// not be kept (an update should then not go ahead).
bool backupSaves(App& app, BackupReason reason, std::string& error);

// Before the game starts: the first run after an update or a rebuild gets a
// backup of the saves it is about to use.
void backupBeforeFirstRun(App& app);

// Puts the backup at `zipPath` back in place of the current saves, which are
// backed up first. All or nothing: the backup is read and checked whole, laid
// out in a work folder, and only then swapped in.
SavesOutcome restoreBackup(App& app, const std::string& zipPath);

// A restore the launcher could not finish (a crash, a power cut) is completed
// or undone, so the user folder never stays half swapped.
void finishInterruptedRestore(const std::string& userDir);
