// The check of the launcher's own files against its release's list, and the
// repair's way through the update: the same version, for a repair only.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "plat/text.h"
#include "repair/file_check.h"
#include "test_files.h"
#include "test_support.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/release_manifest.h"

namespace fs = std::filesystem;

namespace {

const std::string kHexA(64, 'a');

TEST(FileList, AwkwardLines) {
  const struct {
    std::string text;
    bool ok;
    size_t files;
  } cases[] = {
      {"", true, 0},
      {kHexA + "  veyra-launcher\n" + kHexA + "  source/tools/apply_update.py\n", true, 2},
      {kHexA + "  no-newline-at-the-end", true, 1},
      {kHexA + "  windows/line-end.txt\r\n", true, 1},
      {kHexA + "  name with  two spaces.txt\n", true, 1},
      {std::string(64, 'A') + "  upper-case-digest\n", false, 0},
      {std::string(63, 'a') + "  short-digest\n", false, 0},
      {kHexA + " one-space\n", false, 0},
      {kHexA + "  \n", false, 0},
      {"\n", false, 0},  // an empty line is no file
      {kHexA + "  /etc/passwd\n", false, 0},
      {kHexA + "  ../outside\n", false, 0},
      {kHexA + "  source/../../outside\n", false, 0},
      {kHexA + "  ./source/x\n", false, 0},
      {kHexA + "  source//x\n", false, 0},
      {kHexA + "  source/\n", false, 0},
      {kHexA + "  C:/Windows/x\n", false, 0},
      {kHexA + "  source\\x\n", false, 0},
      {kHexA + "  good\n" + kHexA + "  ../bad\n", false, 0},  // one bad line refuses the list
  };
  for (const auto& c : cases) {
    std::vector<ListedFile> files;
    std::string error;
    EXPECT_EQ(parseFileList(c.text, files, error), c.ok) << c.text;
    EXPECT_EQ(files.size(), c.files) << c.text;
    EXPECT_EQ(error.empty(), c.ok) << c.text;
  }
  std::vector<ListedFile> files;
  std::string error;
  EXPECT_FALSE(parseFileList(kHexA + "  a\n" + kHexA + "  ../b\n", files, error));
  EXPECT_EQ(error, "line 2 is not a SHA-256 and a path inside the release");
}

// A release with one file intact, one gone, one edited and one replaced by a
// folder; a file of the player's that the list does not name is no concern.
TEST(FileCheck, FindsWhatIsMissingAndWhatChanged) {
  TempDir release;
  const std::string intact = "source/tools/ok.py", gone = "CHANGELOG.md", edited = "veyra-launcher",
                    folder = "source/Été.txt";
  writeFile(release / "source/tools/ok.py", "print('ok')\n");
  writeFile(release / "veyra-launcher", "a launcher, changed");
  fs::create_directories(plat::pathFromUtf8(release / folder));
  writeFile(release / "user/launcher.ini", "[launcher]\n");
  // Each listed with the SHA-256 of the bytes it should hold.
  std::string text;
  auto listed = [&](const std::string& path, const std::string& bytes) {
    std::string hex;
    uint64_t size = 0;
    const std::string scratch = release / "scratch";
    writeFile(scratch, bytes);
    FILE* f = plat::openFile(scratch, "rb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(streamSha256(f, hex, size));
    std::fclose(f);
    fs::remove(plat::pathFromUtf8(scratch));
    text += hex + "  " + path + "\n";
  };
  listed(intact, "print('ok')\n");
  listed(gone, "# Changes\n");
  listed(edited, "a launcher");
  listed(folder, "été\n");
  writeFile(fileListPath(release.str()), text);

  FileCheck result;
  std::string error;
  ASSERT_TRUE(checkReleaseFiles(release.str(), result, error)) << error;
  EXPECT_EQ(result.listed, 4u);
  EXPECT_EQ(result.missing, std::vector<std::string>{gone});
  EXPECT_EQ(result.changed, (std::vector<std::string>{edited, folder}));

  UiGlobalsGuard globals;
  EXPECT_EQ(fileCheckWords(result), "3 files are missing or changed.");
  uiFrench = true;
  EXPECT_EQ(fileCheckWords(result), "3 fichiers manquent ou ont changé.");
  uiFrench = false;
  EXPECT_EQ(fileCheckWords(FileCheck{{}, {}, 12}), "All 12 of the launcher's files are in place.");
  EXPECT_EQ(fileCheckWords(FileCheck{{"a"}, {}, 12}), "1 file is missing.");

  // No list: nothing to compare with, said with the path and the system's words.
  fs::remove(plat::pathFromUtf8(fileListPath(release.str())));
  EXPECT_FALSE(checkReleaseFiles(release.str(), result, error));
  EXPECT_NE(error.find("files.sha256"), std::string::npos) << error;
}

// A repair starts on this launcher's own version; an update never does, and a
// repair never installs another version than its own but a newer one's update.
TEST(RepairStart, TheSameVersionForARepairOnly) {
  for (UpdateKind kind : {UpdateKind::Update, UpdateKind::Repair}) {
    TempDir release;
    App app;
    app.releaseDir = release.str();
    app.downloadPrefix = "http://127.0.0.1:1/";
    app.startUpdate(std::string("v") + launcherVersion, launcherVersion, kind);
    if (kind == UpdateKind::Repair) {
      EXPECT_EQ(app.updateStage, Downloading);
      EXPECT_EQ(app.updateKind, UpdateKind::Repair);
      if (app.updateThread.joinable()) app.updateThread.join();
    } else {
      EXPECT_EQ(app.updateStage, UpdateStageFailed);
      EXPECT_EQ(app.updateNote.kind, UpdateNoteKind::NotNewer);
    }
  }
  App app;
  TempDir release;
  app.releaseDir = release.str();
  app.startUpdate("v0.0.1", "0.0.1", UpdateKind::Repair);
  EXPECT_EQ(app.updateNote.kind, UpdateNoteKind::NotNewer) << "an older version is no repair";
}

}  // namespace
