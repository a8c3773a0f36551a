// Save backups: what goes into one, when a new one is kept, the limit of ten,
// and restoring, which is all or nothing and refuses damaged backups.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "saves/backups.h"
#include "saves/zip_archive.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

// The fixture gives each test a fresh user folder with two memory cards, video.ini, launcher.ini,
// a log and a crash report. In the tests below, a backup holds only the memcards folder and
// video.ini.
struct Saves : ::testing::Test {
  TempDir temp;
  fs::path user = temp.path / "user";
  App app;

  void SetUp() override {
    // The backup functions take the user folder as a UTF-8 string, so the path is converted once
    // here and every helper passes app.userDir.
    app.userDir = plat::pathToUtf8(user);
    writeFile(user / "memcards" / "Mcd001.ps2", "card one, run 1");
    // A 20000-byte card, so the round trip through the zip checked later covers more than a short
    // string.
    writeFile(user / "memcards" / "Mcd002.ps2", std::string(20000, '\x7f'));
    writeFile(user / "video.ini", "[video]\nmode=windowed\n");
    writeFile(user / "launcher.ini", "language=fr\n");
    writeFile(user / "logs" / "game.log", "a log");
    writeFile(user / "crashes" / "crash-1.txt", "a crash");
  }
  // Lists the backups in the user folder, newest first. The tests compare front() with the latest
  // backup and back() with the oldest.
  std::vector<BackupInfo> backups() const { return listBackups(app.userDir); }
  // Entry names come back sorted, so the comparison does not depend on the order inside the zip. A
  // zip that cannot be read fails the test and returns whatever entries were read.
  static std::vector<std::string> names(const std::string& zip) {
    std::vector<ZipEntry> entries;
    std::string error;
    EXPECT_TRUE(readZip(zip, entries, error)) << error;
    std::vector<std::string> out;
    for (const ZipEntry& e : entries) out.push_back(e.name);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Returns the named entry's bytes, or kMissingFile when there is no such entry. readZip is not
  // checked here, so an unreadable zip also gives kMissingFile and the comparison that follows
  // fails.
  std::string entry(const std::string& zip, const std::string& name) const {
    std::vector<ZipEntry> entries;
    std::string error;
    readZip(zip, entries, error);
    for (const ZipEntry& e : entries)
      if (e.name == name) return e.bytes;
    return kMissingFile;
  }
};

// The first name shows the layout: date, the time with its colons turned to dashes, version and a
// reason word. A sequence of 1 adds nothing to the name. The second call shows that sequence 3 and
// a version with a suffix both come back from a parse.
TEST(BackupNames, ReadBackAndOthersIgnored) {
  BackupInfo info;
  const std::string name = backupFileName("2026-12-13", "05:30:12", 1, "0.1.6", BackupReason::BeforeUpdate);
  EXPECT_EQ(name, "saves_2026-12-13_05-30-12_0.1.6_update.zip");
  ASSERT_TRUE(parseBackupName(name, info));
  EXPECT_EQ(info.date, "2026-12-13");
  EXPECT_EQ(info.time, "05:30:12");
  EXPECT_EQ(info.version, "0.1.6");
  EXPECT_EQ(info.reason, BackupReason::BeforeUpdate);
  ASSERT_TRUE(parseBackupName(backupFileName("2026-12-13", "05:30:12", 3, "0.2.0-rc1", BackupReason::OnRequest), info));
  EXPECT_EQ(info.sequence, 3);
  EXPECT_EQ(info.version, "0.2.0-rc1");
  // Each rejected name breaks one rule: it has no fields, a suffix after .zip, a one-digit month,
  // no seconds, an unknown reason word or another prefix.
  for (const char* other :
       {"saves.zip", "saves_2026-12-13_05-30-12_0.1.6_update.zip.tmp", "saves_2026-1-13_05-30-12_0.1.6_update.zip",
        "saves_2026-12-13_05-30_0.1.6_update.zip", "saves_2026-12-13_05-30-12_0.1.6_whenever.zip",
        "mine_2026-12-13_05-30-12_0.1.6_manual.zip"})
    EXPECT_FALSE(parseBackupName(other, info)) << other;
}

TEST_F(Saves, ABackupHoldsTheSavesOnlyAndIsNotKeptTwice) {
  const SavesOutcome first = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  ASSERT_EQ(first.kind, SavesOutcomeKind::BackedUp) << first.detail;
  // Logs, crash reports and launcher.ini are left out. Only the two cards and video.ini are saves.
  EXPECT_EQ(names(first.file), (std::vector<std::string>{"memcards/Mcd001.ps2", "memcards/Mcd002.ps2", "video.ini"}));
  EXPECT_EQ(entry(first.file, "memcards/Mcd002.ps2"), std::string(20000, '\x7f'));

  // A log, a crash report or the launcher's settings changing is no new save.
  writeFile(user / "logs" / "game.log", "another log");
  writeFile(user / "launcher.ini", "language=en\n");
  // Only save contents decide whether a backup is new. Here the result is Unchanged, it points at
  // the existing file and no second zip is written.
  const SavesOutcome same = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  EXPECT_EQ(same.kind, SavesOutcomeKind::Unchanged);
  EXPECT_EQ(same.file, first.file);
  EXPECT_EQ(backups().size(), 1u);

  writeFile(user / "memcards" / "Mcd001.ps2", "card one, run 2");
  const SavesOutcome changed = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  ASSERT_EQ(changed.kind, SavesOutcomeKind::BackedUp);
  EXPECT_NE(changed.file, first.file);
  ASSERT_EQ(backups().size(), 2u);
  // Both backups can carry the same second in their names, so the order cannot come from the
  // timestamp alone.
  EXPECT_EQ(backups().front().path, changed.file);  // newest first, even within one second
}

TEST_F(Saves, NothingToBackUpInAFreshUserFolder) {
  fs::remove_all(user / "memcards");
  fs::remove(user / "video.ini");
  // With neither memcards nor video.ini present there is nothing to back up, and no zip is
  // created.
  EXPECT_EQ(makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6").kind, SavesOutcomeKind::NothingToBackUp);
  EXPECT_TRUE(backups().empty());
}

TEST_F(Saves, TheNewestTenAreKept) {
  // A zip whose name does not parse as a backup is neither counted nor deleted when old backups
  // are pruned.
  writeFile(user / "backups" / "my own notes.zip", "not a backup");
  std::vector<std::string> made;
  // Each pass changes a card, so every call makes a new backup instead of returning Unchanged.
  for (int i = 0; i < 12; i++) {
    writeFile(user / "memcards" / "Mcd001.ps2", "run " + std::to_string(i));
    const SavesOutcome o = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
    ASSERT_EQ(o.kind, SavesOutcomeKind::BackedUp) << o.detail;
    made.push_back(o.file);
  }
  const std::vector<BackupInfo> kept = backups();
  // Twelve were made and ten are kept, so made[0] and made[1] are deleted. The list runs from
  // made[11], the newest, down to made[2].
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept.front().path, made[11]);
  EXPECT_EQ(kept.back().path, made[2]);
  EXPECT_FALSE(entryExists(made[0]));
  EXPECT_TRUE(entryExists(temp / "user/backups/my own notes.zip"));
}

TEST_F(Saves, RestoreBacksUpTheCurrentSavesFirst) {
  const SavesOutcome old = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  ASSERT_EQ(old.kind, SavesOutcomeKind::BackedUp);
  writeFile(user / "memcards" / "Mcd001.ps2", "card one, run 7");
  writeFile(user / "memcards" / "Mcd003.ps2", "a card made later");
  fs::remove(user / "video.ini");

  // restoreBackup takes the whole App because it needs gameRunning as well as the user folder.
  const SavesOutcome restored = restoreBackup(app, old.file);
  ASSERT_EQ(restored.kind, SavesOutcomeKind::Restored) << restored.detail;
  EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "card one, run 1");
  // Restore replaces the whole set of saves instead of merging. A card that was not in the backup
  // is removed, and the deleted video.ini comes back.
  EXPECT_FALSE(fs::exists(user / "memcards" / "Mcd003.ps2"));
  EXPECT_EQ(readFile(user / "video.ini"), "[video]\nmode=windowed\n");
  // What is not a save stays as it was, and no work folder is left.
  EXPECT_EQ(readFile(user / "launcher.ini"), "language=fr\n");
  EXPECT_EQ(readFile(user / "logs" / "game.log"), "a log");
  // .restore-new and .restore-old are the work folders used during the swap. Both are gone after a
  // restore that succeeds.
  EXPECT_FALSE(fs::exists(user / ".restore-new"));
  EXPECT_FALSE(fs::exists(user / ".restore-old"));
  // The saves it replaced are in a backup of their own.
  ASSERT_FALSE(restored.previous.empty());
  EXPECT_EQ(entry(restored.previous, "memcards/Mcd001.ps2"), "card one, run 7");
  EXPECT_EQ(entry(restored.previous, "memcards/Mcd003.ps2"), "a card made later");
}

// Restoring the oldest of ten: the backup made first must not push it out.
TEST_F(Saves, TheBackupBeingRestoredIsNeverLetGo) {
  std::string oldest;
  // kKeptBackups backups fill the limit exactly. Restoring then makes one more backup of the
  // current saves, which would normally push out the oldest, the one being restored.
  for (int i = 0; i < kKeptBackups; i++) {
    writeFile(user / "memcards" / "Mcd001.ps2", "run " + std::to_string(i));
    const SavesOutcome o = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
    if (i == 0) oldest = o.file;
  }
  writeFile(user / "memcards" / "Mcd001.ps2", "run now");
  ASSERT_EQ(restoreBackup(app, oldest).kind, SavesOutcomeKind::Restored);
  EXPECT_TRUE(entryExists(oldest));
  EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "run 0");
}

TEST_F(Saves, RestoreRefusedWhileTheGameRuns) {
  const SavesOutcome old = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  writeFile(user / "memcards" / "Mcd001.ps2", "being played");
  // A refused restore makes no backup either, so the count stays at one.
  app.gameRunning = true;
  EXPECT_EQ(restoreBackup(app, old.file).kind, SavesOutcomeKind::RestoreRefused);
  EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "being played");
  EXPECT_EQ(backups().size(), 1u);
}

// Each damaged backup is refused before anything changes: the saves stay,
// and not even the backup of the current saves is made.
TEST_F(Saves, DamagedBackupsAreRefusedAndNothingChanges) {
  const SavesOutcome good = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  ASSERT_EQ(good.kind, SavesOutcomeKind::BackedUp);
  const std::string bytes = readFile(good.file);
  // The central directory's first CRC: 16 bytes into the first "PK\1\2" record.
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  std::string badCrc = bytes;
  // Changing this byte leaves the stored CRC out of step with the entry's data.
  badCrc[central + 16] = char(badCrc[central + 16] ^ 0x5A);
  // Inside the first entry's data, past its local header, name and extra field.
  const size_t data =
      30 + uint8_t(bytes[26]) + 256u * uint8_t(bytes[27]) + uint8_t(bytes[28]) + 256u * uint8_t(bytes[29]);
  std::string flipped = bytes;
  // Only the entry's data changes and every header stays intact, so this is caught only when the
  // data is checked against its CRC.
  flipped[data + 1] = char(flipped[data + 1] ^ 0xFF);
  // Once restored into the user folder, "../outside.ps2" would land in temp itself, which is why
  // the loop checks temp.path / "outside.ps2".
  const std::vector<ZipEntry> escaping = {{"../outside.ps2", "x"}};
  // A sound zip whose only entry is not a save is still refused as damaged.
  const std::vector<ZipEntry> notASave = {{"launcher.ini", "language=xx\n"}};
  struct Case {
    const char* name;
    std::string bytes;
    // When entries is set, the case is written as a real zip from them. Otherwise bytes are
    // written as they are.
    const std::vector<ZipEntry>* entries;
  };
  const Case cases[] = {
      {"cut short", bytes.substr(0, bytes.size() / 2), nullptr},
      {"bad crc", badCrc, nullptr},
      {"flipped data", flipped, nullptr},
      {"not a zip", "just some text", nullptr},
      {"escaping name", {}, &escaping},
      {"not a save", {}, &notASave},
  };
  // The card differs from the good backup, so any restore that went through would show here.
  writeFile(user / "memcards" / "Mcd001.ps2", "current");
  for (const Case& c : cases) {
    const std::string path = temp / (std::string(c.name) + ".zip");
    std::string error;
    if (c.entries) ASSERT_TRUE(writeZip(path, *c.entries, error)) << error;
    else writeFile(path, c.bytes);
    const SavesOutcome o = restoreBackup(app, path);
    EXPECT_EQ(o.kind, SavesOutcomeKind::RestoreDamaged) << c.name;
    EXPECT_FALSE(o.detail.empty()) << c.name;
    EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "current") << c.name;
    EXPECT_EQ(readFile(user / "launcher.ini"), "language=fr\n") << c.name;
    EXPECT_FALSE(fs::exists(temp.path / "outside.ps2")) << c.name;
    // Still one backup: no backup of the current saves was made before the refusal.
    EXPECT_EQ(backups().size(), 1u) << c.name;
  }
}

// A restore cut off by a crash is settled at the next backup or restore:
// undone while the old saves were still being moved aside, finished once
// they all were.
TEST_F(Saves, AnInterruptedRestoreIsSettled) {
  // First case: the cards were moved aside but video.ini was not, and there is no .restore-moved
  // marker. The restore is undone and the cards go back.
  fs::create_directories(user / ".restore-old");
  fs::rename(user / "memcards", user / ".restore-old" / "memcards");
  writeFile(user / ".restore-new" / "memcards" / "Mcd001.ps2", "from the backup");
  finishInterruptedRestore(app.userDir);
  EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "card one, run 1");
  EXPECT_FALSE(fs::exists(user / ".restore-old"));
  EXPECT_FALSE(fs::exists(user / ".restore-new"));

  fs::create_directories(user / ".restore-old");
  fs::rename(user / "memcards", user / ".restore-old" / "memcards");
  fs::rename(user / "video.ini", user / ".restore-old" / "video.ini");
  // The marker says every old save was moved aside. With it, settling moves the saves from
  // .restore-new in instead of undoing.
  writeFile(user / ".restore-old" / ".restore-moved", "");
  writeFile(user / ".restore-new" / "memcards" / "Mcd001.ps2", "from the backup");
  writeFile(user / "video.ini", "[video]\nmode=fullscreen\n");  // already moved in
  // makeBackup settles the interrupted restore first and then backs up the result. So the zip
  // holds the restored card and video.ini, and not Mcd002, which was left only in .restore-old.
  const SavesOutcome o = makeBackup(app.userDir, BackupReason::OnRequest, "0.1.6");
  EXPECT_EQ(o.kind, SavesOutcomeKind::BackedUp);
  EXPECT_EQ(readFile(user / "memcards" / "Mcd001.ps2"), "from the backup");
  EXPECT_EQ(readFile(user / "video.ini"), "[video]\nmode=fullscreen\n");
  EXPECT_FALSE(fs::exists(user / ".restore-old"));
  EXPECT_EQ(names(o.file), (std::vector<std::string>{"memcards/Mcd001.ps2", "video.ini"}));
}

// Before the game starts: one backup per game build, and again after an
// update or a rebuild changed it.
TEST_F(Saves, TheFirstRunOfEachBuildIsBackedUp) {
  // The build is identified by builtFromCommit, with gameExe and builtFromIniPath pointing into
  // the temp folder. The test never writes built_from.ini.
  app.gameExe = plat::pathToUtf8(temp.path / "game" / "veyra.exe");
  app.builtFromIniPath = plat::pathToUtf8(temp.path / "game" / "built_from.ini");
  writeFile(app.gameExe, "game");
  app.builtFromCommit = "aaaa";
  backupBeforeFirstRun(app);
  ASSERT_EQ(app.saves.last.kind, SavesOutcomeKind::BackedUp);
  EXPECT_EQ(backups().front().reason, BackupReason::BeforeFirstRun);

  writeFile(user / "memcards" / "Mcd001.ps2", "played since");
  // Cleared so that None shows that no backup was attempted on this call.
  app.saves.last = {};
  backupBeforeFirstRun(app);
  EXPECT_EQ(app.saves.last.kind, SavesOutcomeKind::None);  // same build: no backup
  EXPECT_EQ(backups().size(), 1u);

  // A new commit counts as a new build and triggers a second backup, even though the saves changed
  // only by play.
  app.builtFromCommit = "bbbb";  // rebuilt from newer code
  backupBeforeFirstRun(app);
  EXPECT_EQ(app.saves.last.kind, SavesOutcomeKind::BackedUp);
  EXPECT_EQ(backups().size(), 2u);
}

}  // namespace
