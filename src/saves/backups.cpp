// Save backups: what counts as a save, the backup files' names, making one
// (never twice the same, never more than ten), and putting one back in place
// all at once.
//
// Sections: names · what is saved · making a backup · the moments · restoring
#include "saves/backups.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "app/activity.h"
#include "app/app.h"
#include "plat/files.h"
#include "plat/layout.h"
#include "plat/listing.h"
#include "plat/text.h"
#include "update/version.h"

namespace fs = std::filesystem;

namespace {

// The user folder's own entries that are not saves. Matched on the first
// folder level; "launcher.ini" also covers the file its writer moves into place.
constexpr const char* kNotSaves[] = {"logs", "crashes", "backups"};
constexpr const char* kLauncherIni = "launcher.ini";
// A restore's work folders, and the mark that every old save was moved aside.
constexpr const char* kWorkPrefix = ".restore-";
constexpr const char* kStagingName = ".restore-new";
constexpr const char* kSetAsideName = ".restore-old";
constexpr const char* kMovedMark = ".restore-moved";
// Which game build the last backup before a game run was for.
constexpr const char* kFirstRunMark = ".last-game-build";

struct ReasonName {
  BackupReason reason;
  const char* code;
};
constexpr ReasonName kReasonNames[] = {{BackupReason::OnRequest, "manual"},
                                       {BackupReason::BeforeUpdate, "update"},
                                       {BackupReason::BeforeFirstRun, "first-run"},
                                       {BackupReason::BeforeRestore, "restore"}};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool allDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Whether a first-level name of the user folder holds saves.
bool isSaveItem(const std::string& name) {
  for (const char* other : kNotSaves)
    if (plat::samePathPart(name, other)) return false;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return !startsWith(lower, kLauncherIni) && !startsWith(name, kWorkPrefix);
}

fs::path pathOf(const std::string& utf8) { return plat::pathFromUtf8(utf8); }

std::string failureText(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return what + " " + plat::pathToUtf8(path) + ": " + plat::errorTextFor(static_cast<unsigned long>(ec.value()));
}

}  // namespace

// --- names ------------------------------------------------------------------

std::string backupsFolder(const std::string& userDir) { return plat::joinPath(userDir, "backups"); }

std::string backupFileName(const std::string& date, const std::string& time, int sequence, const std::string& version,
                           BackupReason reason) {
  std::string clock = time;
  std::replace(clock.begin(), clock.end(), ':', '-');
  if (sequence > 1) clock += "-" + std::to_string(sequence);
  const char* code = "manual";
  for (const ReasonName& r : kReasonNames)
    if (r.reason == reason) code = r.code;
  return "saves_" + date + "_" + clock + "_" + version + "_" + code + ".zip";
}

bool parseBackupName(const std::string& name, BackupInfo& info) {
  const std::string prefix = "saves_", suffix = ".zip";
  if (name.size() <= prefix.size() + suffix.size() || !startsWith(name, prefix) ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::vector<std::string> parts =
      split(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()), '_');
  if (parts.size() != 4 || parts[2].empty()) return false;
  const std::vector<std::string> date = split(parts[0], '-'), clock = split(parts[1], '-');
  if (date.size() != 3 || date[0].size() != 4 || date[1].size() != 2 || date[2].size() != 2) return false;
  if (clock.size() != 3 && clock.size() != 4) return false;
  for (const std::string& p : date)
    if (!allDigits(p)) return false;
  for (size_t i = 0; i < clock.size(); i++)
    if (!allDigits(clock[i]) || (i < 3 && clock[i].size() != 2) || (i == 3 && clock[i].size() > 4)) return false;
  bool known = false;
  for (const ReasonName& r : kReasonNames)
    if (parts[3] == r.code) info.reason = r.reason, known = true;
  if (!known) return false;
  info.name = name;
  info.date = parts[0];
  info.time = clock[0] + ":" + clock[1] + ":" + clock[2];
  info.sequence = clock.size() == 4 ? std::stoi(clock[3]) : 1;
  info.version = parts[2];
  return true;
}

std::vector<BackupInfo> listBackups(const std::string& userDir) {
  std::vector<BackupInfo> found;
  for (const plat::FileEntry& e : plat::listFiles(backupsFolder(userDir), ".zip")) {
    BackupInfo info;
    if (!parseBackupName(plat::pathToUtf8(pathOf(e.path).filename()), info)) continue;
    info.path = e.path;
    std::error_code ec;
    const uintmax_t size = fs::file_size(pathOf(e.path), ec);
    info.size = ec ? 0 : uint64_t(size);
    found.push_back(info);
  }
  std::sort(found.begin(), found.end(), [](const BackupInfo& a, const BackupInfo& b) {
    return std::tie(a.date, a.time, a.sequence, a.name) > std::tie(b.date, b.time, b.sequence, b.name);
  });
  return found;
}

// --- what is saved ------------------------------------------------------------

bool collectSaves(const std::string& userDir, std::vector<ZipEntry>& saves, std::string& error) {
  saves.clear();
  const fs::path root = pathOf(userDir);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return true;  // no user folder yet: nothing saved
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path relative = it->path().lexically_relative(root);
    if (it.depth() == 0 && !isSaveItem(plat::pathToUtf8(relative))) {
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::u8string name = relative.generic_u8string();  // "/" between folders on every system
    ZipEntry entry{std::string(name.begin(), name.end()), {}};
    if (!plat::readWholeFile(plat::pathToUtf8(it->path()), entry.bytes)) {
      error = "cannot read " + plat::pathToUtf8(it->path()) + ": " + plat::lastErrorText();
      return false;
    }
    saves.push_back(std::move(entry));
  }
  if (ec) {
    error = failureText("cannot list", root, ec);
    return false;
  }
  std::sort(saves.begin(), saves.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  return true;
}

// --- making a backup ------------------------------------------------------------

SavesOutcome makeBackup(const std::string& userDir, BackupReason reason, const std::string& version,
                        const std::string& keep) {
  SavesOutcome out;
  out.reason = reason;
  finishInterruptedRestore(userDir);
  std::vector<ZipEntry> saves;
  if (!collectSaves(userDir, saves, out.detail)) {
    out.kind = SavesOutcomeKind::BackupFailed;
    return out;
  }
  if (saves.empty()) {
    out.kind = SavesOutcomeKind::NothingToBackUp;
    return out;
  }
  const std::vector<BackupInfo> existing = listBackups(userDir);
  if (!existing.empty()) {
    std::vector<ZipEntry> newest;
    std::string ignored;  // a damaged newest backup is simply not the same
    if (readZip(existing.front().path, newest, ignored)) {
      std::sort(newest.begin(), newest.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
      const bool same =
          std::equal(saves.begin(), saves.end(), newest.begin(), newest.end(),
                     [](const ZipEntry& a, const ZipEntry& b) { return a.name == b.name && a.bytes == b.bytes; });
      if (same) {
        out.kind = SavesOutcomeKind::Unchanged;
        out.file = existing.front().path;
        return out;
      }
    }
  }

  const std::time_t now = std::time(nullptr);
  char date[16] = "", clock[16] = "";
  if (const std::tm* local = std::localtime(&now)) {  // NOLINT(concurrency-mt-unsafe): the frame loop's thread only
    std::strftime(date, sizeof date, "%Y-%m-%d", local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", local);
  }
  const std::string folder = backupsFolder(userDir);
  std::error_code ec;
  fs::create_directories(pathOf(folder), ec);
  if (ec) {
    out.kind = SavesOutcomeKind::BackupFailed;
    out.detail = failureText("cannot create", pathOf(folder), ec);
    return out;
  }
  // Within one second, each backup numbers itself after the newest there,
  // never into a gap a pruned one left, so the names keep their order.
  int sequence = 1;
  for (const BackupInfo& b : existing)
    if (b.date == date && b.time == clock) sequence = std::max(sequence, b.sequence + 1);
  std::string path;
  for (;; sequence++) {
    path = plat::joinPath(folder, backupFileName(date, clock, sequence, version, reason));
    if (!plat::pathExists(path)) break;
  }
  if (!writeZip(path, saves, out.detail)) {
    out.kind = SavesOutcomeKind::BackupFailed;
    return out;
  }
  int kept = 0;
  for (const BackupInfo& b : listBackups(userDir)) {
    if (kept < kKeptBackups || b.path == path || b.path == keep) {
      kept++;
      continue;
    }
    fs::remove(pathOf(b.path), ec);  // one that cannot go now goes next time
  }
  out.kind = SavesOutcomeKind::BackedUp;
  out.file = path;
  return out;
}

// --- the moments ------------------------------------------------------------------

bool backupSaves(App& app, BackupReason reason, std::string& error) {
  app.saves.last = makeBackup(app.userDir, reason, launcherVersion);
  app.saves.listKnown = false;
  if (app.saves.last.kind != SavesOutcomeKind::BackupFailed) return true;
  error = app.saves.last.detail;
  return false;
}

namespace {

// What identifies the game build about to run: the launcher's version, the
// commit it was built from, and when the build last wrote its files.
std::string gameBuildKey(const App& app) {
  std::string key = std::string(launcherVersion) + "\n" + app.builtFromCommit;
  for (const std::string& file : {app.builtFromIniPath, app.gameExe}) {
    std::error_code ec;
    const auto written = fs::last_write_time(pathOf(file), ec);
    key += "\n" + (ec ? std::string("-") : std::to_string(written.time_since_epoch().count()));
  }
  return key;
}

}  // namespace

void backupBeforeFirstRun(App& app) {
  const std::string mark = plat::joinPath(backupsFolder(app.userDir), kFirstRunMark);
  const std::string key = gameBuildKey(app);
  std::string seen;
  if (plat::readWholeFile(mark, seen) && seen == key) return;
  std::string error;
  // A backup that failed is tried again before the next run.
  if (!backupSaves(app, BackupReason::BeforeFirstRun, error)) return;
  std::error_code ec;
  fs::create_directories(pathOf(backupsFolder(app.userDir)), ec);
  plat::writeFileFlushed(mark, key, error);
}

// --- restoring ----------------------------------------------------------------------

namespace {

// A name inside a backup that can only land inside the user folder, among the saves.
bool safeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
      name.find(':') != std::string::npos || name.find('\0') != std::string::npos)
    return false;
  const std::vector<std::string> parts = split(name, '/');
  for (const std::string& p : parts)
    if (p.empty() || p == "." || p == "..") return false;
  return isSaveItem(parts.front());
}

// The first-level entries of `folder`, by name.
std::vector<std::string> firstLevel(const fs::path& folder, bool savesOnly) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = plat::pathToUtf8(it->path().filename());
    if (!savesOnly || isSaveItem(name)) names.push_back(name);
  }
  return names;
}

// Moves each named entry from one folder to the other; on the first failure
// the ones already moved go back, and false with `error`.
bool moveAll(const std::vector<std::string>& names, const fs::path& from, const fs::path& to, std::string& error) {
  for (size_t i = 0; i < names.size(); i++) {
    std::error_code ec;
    fs::rename(from / plat::pathFromUtf8(names[i]), to / plat::pathFromUtf8(names[i]), ec);
    if (!ec) continue;
    error = failureText("cannot move", from / plat::pathFromUtf8(names[i]), ec);
    for (size_t k = 0; k < i; k++) {
      std::error_code back;
      fs::rename(to / plat::pathFromUtf8(names[k]), from / plat::pathFromUtf8(names[k]), back);
    }
    return false;
  }
  return true;
}

void removeTree(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Moves the old saves of `root` into `setAside`, marks that done, then moves
// the staged saves in. On failure everything moved goes back; the old saves
// are only ever deleted once the new ones are all in place, and a set-aside
// folder that could not be emptied is left for finishInterruptedRestore.
bool swapIn(const fs::path& root, const fs::path& staging, const fs::path& setAside, std::string& error) {
  std::error_code ec;
  fs::create_directories(setAside, ec);
  if (ec) {
    error = failureText("cannot create", setAside, ec);
    return false;
  }
  const std::vector<std::string> oldItems = firstLevel(root, true), newItems = firstLevel(staging, false);
  if (!moveAll(oldItems, root, setAside, error)) {
    fs::remove(setAside, ec);
    return false;
  }
  const fs::path mark = setAside / kMovedMark;
  if (plat::writeFileFlushed(plat::pathToUtf8(mark), "", error) && moveAll(newItems, staging, root, error)) {
    removeTree(setAside);
    return true;
  }
  fs::remove(mark, ec);
  for (const std::string& name : oldItems) {
    std::error_code back;
    fs::rename(setAside / plat::pathFromUtf8(name), root / plat::pathFromUtf8(name), back);
  }
  fs::remove(setAside, ec);  // only when empty
  return false;
}

}  // namespace

void finishInterruptedRestore(const std::string& userDir) {
  const fs::path root = pathOf(userDir), staging = root / kStagingName, setAside = root / kSetAsideName;
  std::error_code ec;
  bool settled = true;
  // Each move on its own: whatever cannot move now stays where it is, and its
  // folder with it, for the next try; nothing is deleted that is not in place.
  auto moveEach = [&](const fs::path& from) {
    for (const std::string& name : firstLevel(from, false)) {
      std::error_code moveError;
      fs::rename(from / plat::pathFromUtf8(name), root / plat::pathFromUtf8(name), moveError);
      if (moveError) settled = false;
    }
  };
  if (fs::exists(setAside, ec)) {
    if (fs::exists(setAside / kMovedMark, ec)) {
      // Every old save was aside: the restore was putting the new ones in. Finish it.
      if (fs::exists(staging, ec)) moveEach(staging);
      if (settled) removeTree(setAside);
    } else {
      // The old saves were being moved aside: bring them back.
      moveEach(setAside);
      if (settled) removeTree(setAside);
    }
  }
  if (settled) removeTree(staging);
}

SavesOutcome restoreBackup(App& app, const std::string& zipPath) {
  SavesOutcome out;
  out.file = zipPath;
  if (!canStart(app, Activity::SaveRestore)) {
    out.kind = SavesOutcomeKind::RestoreRefused;
    return out;
  }
  const std::string& userDir = app.userDir;
  finishInterruptedRestore(userDir);

  // 1. The whole backup, checked, before anything changes.
  std::vector<ZipEntry> entries;
  if (!readZip(zipPath, entries, out.detail)) {
    out.kind = SavesOutcomeKind::RestoreDamaged;
    return out;
  }
  for (const ZipEntry& e : entries)
    if (!safeEntryName(e.name)) {
      out.kind = SavesOutcomeKind::RestoreDamaged;
      out.detail = "it holds " + e.name + ", which is not a save";
      return out;
    }

  // 2. The saves as they are now, kept first (and the chosen backup kept too).
  const SavesOutcome before = makeBackup(userDir, BackupReason::BeforeRestore, launcherVersion, zipPath);
  if (before.kind == SavesOutcomeKind::BackupFailed) {
    out.kind = SavesOutcomeKind::RestoreFailed;
    out.detail = "the current saves could not be backed up first: " + before.detail;
    return out;
  }
  out.previous = before.file;

  // 3. Laid out in a work folder beside the saves, on the same disk.
  const fs::path root = pathOf(userDir), staging = root / kStagingName, setAside = root / kSetAsideName;
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) {
    out.kind = SavesOutcomeKind::RestoreFailed;
    out.detail = failureText("cannot create", staging, ec);
    return out;
  }
  for (const ZipEntry& e : entries) {
    const fs::path target = staging / plat::pathFromUtf8(e.name);
    fs::create_directories(target.parent_path(), ec);
    if (ec) out.detail = failureText("cannot create", target.parent_path(), ec);
    else plat::writeFileFlushed(plat::pathToUtf8(target), e.bytes, out.detail);
    if (!out.detail.empty()) {
      removeTree(staging);
      out.kind = SavesOutcomeKind::RestoreFailed;
      return out;
    }
  }

  // 4. The swap: old saves aside, then the new ones in; any failure undoes it.
  std::string error;
  const bool ok = swapIn(root, staging, setAside, error);
  removeTree(staging);  // the new saves' copies: the backup holds them
  if (!ok) {
    out.kind = SavesOutcomeKind::RestoreFailed;
    out.detail = error;
    return out;
  }
  out.kind = SavesOutcomeKind::Restored;
  return out;
}
