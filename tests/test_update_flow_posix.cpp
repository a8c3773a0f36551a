// The whole update against the local release service and the release's real
// update script: download, verify, install, restart; and the ways it fails.
// The "launcher" restarted here is this test binary, asked to run no tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

#include "app/app.h"
#include "plat/text.h"
#include "saves/backups.h"
#include "test_files.h"
#include "test_server.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/rollback.h"
#include "update/update_install.h"
#include "update/version.h"

namespace fs = std::filesystem;

namespace {

// Publishes release `version` in the server's assets, packed and signed (with
// this build's test key) by the release tool: its archive holds
// source/release.ini and launcher.txt (and `padding` bytes more). `sha256Mode`
// "bad" then spoils the checksum file, "none" removes it.
void publish(const std::string& version, const char* sha256Mode, size_t padding = 0) {
  fs::path work = fs::temp_directory_path() / ("veyra-publish-" + version + "-" + std::to_string(getpid()));
  fs::remove_all(work);
  writeFile(work / "source" / "release.ini", "version=" + version + "\n");
  writeFile(work / "launcher.txt", "launcher " + version + "\n");
  writeFile(work / "kit" / "kit_manifest.json", "{}\n");  // a release always carries its kit
  if (padding) {
    std::string bytes(padding, '\0');
    std::mt19937 noise(7);  // incompressible: the archive stays as large as the padding
    for (char& c : bytes) c = char(noise());
    writeFile(work / "padding.bin", bytes);
  }
  std::string zip = testServerAssetsDir() + "/" + releaseAssetName(version);
  std::string suffix = releaseAssetName(version).substr(("Morvane-" + version).size());
  std::string command = "python3 " VEYRA_SOURCE_DIR "/scripts/make_release.py '" + work.string() + "' '" +
                        testServerAssetsDir() + "' --suffix=" + suffix +
                        " --tool " VEYRA_BINARY_DIR "/release-key/release_key --key " VEYRA_BINARY_DIR
                        "/release-key/test-secret.hex >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  if (std::string(sha256Mode) == "bad") writeFile(zip + ".sha256", std::string(64, '0') + "\n");
  if (std::string(sha256Mode) == "none") fs::remove(zip + ".sha256");
  fs::remove_all(work);
}

struct Release {
  fs::path dir;
  // Per process: ctest runs these side by side.
  explicit Release(const char* name)
      : dir(fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    writeFile(dir / "source" / "release.ini", "version=0.1.6\n");
    writeFile(dir / "launcher.txt", "launcher 0.1.6\n");
    fs::create_directories(dir / "source" / "tools");
    fs::copy_file(VEYRA_SOURCE_DIR "/demo/release/source/tools/apply_update.py",
                  dir / "source" / "tools" / "apply_update.py");
  }
  ~Release() { fs::remove_all(dir); }
  void into(App& app, const TestServer& server, const char* route = "/download/") const {
    app.releaseDir = dir.string();
    app.sourceDir = (dir / "source").string();
    app.pythonExe = "/usr/bin/python3";
    app.downloadPrefix = server.base() + route;
    app.restartArgs = {"--gtest_filter=-*"};
  }
};

// Polls as the frame loop would until the update settles.
void runUpdate(App& app, double seconds = 60) {
  double until = plat::nowSeconds() + seconds;
  while ((app.updateStage == Downloading || app.updateStage == Installing) && plat::nowSeconds() < until) {
    app.pollUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<std::string> requestsSince(const TestServer& server, size_t& mark) {
  std::ifstream in(server.logPath);
  std::vector<std::string> lines;
  size_t n = 0;
  for (std::string line; std::getline(in, line); ++n)
    if (n >= mark) lines.push_back(line.substr(line.find(' ') + 1));
  mark = n;
  return lines;
}

#define NEED_SERVER()                                \
  TestServer server;                                 \
  {                                                  \
    std::string why;                                 \
    if (!testServer(server, why)) GTEST_SKIP() << why; \
  }

TEST(UpdateFlow, InstallsAndRestarts) {
  NEED_SERVER();
  publish("0.1.7", "good");
  Release release("veyra-update-ok");
  App app;
  release.into(app, server);
  app.userDir = (release.dir / "user").string();
  writeFile(release.dir / "user" / "memcards" / "Mcd001.ps2", "a card");
  app.startUpdate("v0.1.7", "0.1.7");
  ASSERT_EQ(app.updateStage, Downloading);
  runUpdate(app);
  EXPECT_EQ(app.updateStage, Restarting) << updateWords(app.updateNote);
  EXPECT_TRUE(app.quitNow);
  EXPECT_EQ(app.updateStep, "done");
  EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.7\n");
  EXPECT_EQ(readFile(release.dir / "source" / "release.ini"), "version=0.1.7\n");
  EXPECT_FALSE(fs::exists(release.dir / "update" / releaseAssetName("0.1.7")));
  // The saves were backed up before the new files went in.
  const std::vector<BackupInfo> backups = listBackups(app.userDir);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].reason, BackupReason::BeforeUpdate);
  EXPECT_EQ(backups[0].version, launcherVersion);
}

// After the restart the installing launcher waits for the new one's word. The
// "new launcher" is a shell that notes its arguments; it exits at once, never
// says it runs, or says so. Without the word the kept 0.1.6 is put back and
// started with --update-failed; with it, 0.1.6 stays kept and only the older
// kept 0.1.5 goes. Before the word nothing of 0.1.6 is removed.
TEST(UpdateFlow, RestartIsWatchedAndGoesBackWithoutTheNewLaunchersWord) {
  NEED_SERVER();
  publish("0.2.5", "good");
  struct Case {
    const char* name;
    const char* behaviour;  // after noting its arguments, on the restart into 0.2.5
    double waitSeconds;
    bool confirmed;
  } cases[] = {
      {"exits at once", ":", 60, false},
      {"never says it runs", "exec sleep 60", 0.5, false},
      {"says it runs", "echo 0.2.5 > \"$CONFIRMED\"; exec sleep 60", 60, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Release release("veyra-update-watch");
    const fs::path update = release.dir / "update";
    writeFile(update / "previous" / "0.1.5" / "launcher.txt", "launcher 0.1.5\n");
    writeFile(update / "previous" / "0.1.5.json", "{\"from\": \"0.1.5\", \"to\": \"0.1.6\", \"added\": []}\n");
    const std::string log = (release.dir / "starts.log").string();
    const std::string script = std::string("echo \"$@\" >> '") + log + "'; CONFIRMED='" +
                               confirmationPath(update.string(), "0.2.5") + "'; [ \"$1\" = --updated-to ] && { " +
                               c.behaviour + "\n}; exit 0";
    App app;
    release.into(app, server);
    app.launcherExe = "/bin/sh";
    app.restartArgs = {"-c", script, "sh"};
    app.startUpdate("v0.2.5", "0.2.5");
    runUpdate(app);
    ASSERT_EQ(app.updateStage, Restarting) << updateWords(app.updateNote);
    EXPECT_EQ(readFile(update / "previous" / "0.1.6" / "launcher.txt"), "launcher 0.1.6\n") << "kept until the word";
    EXPECT_TRUE(fs::exists(update / "previous" / "0.1.5")) << "nothing removed before the word";

    std::string error;
    EXPECT_TRUE(watchRestart(app, c.waitSeconds, error)) << error;
    plat::stopProcess(app.restarted);
    EXPECT_EQ(keptRelease(update.string()), c.confirmed ? "0.1.6" : "0.1.5");
    EXPECT_EQ(fs::exists(update / "previous" / "0.1.5"), !c.confirmed);
    EXPECT_FALSE(fs::exists(confirmationPath(update.string(), "0.2.5")));
    EXPECT_EQ(readFile(release.dir / "launcher.txt"), c.confirmed ? "launcher 0.2.5\n" : "launcher 0.1.6\n");
    EXPECT_EQ(readFile(release.dir / "source" / "release.ini"), c.confirmed ? "version=0.2.5\n" : "version=0.1.6\n");
    EXPECT_EQ(fs::exists(release.dir / "kit" / "kit_manifest.json"), c.confirmed) << "the update's own file";
    // The old launcher is started again once, saying which version failed.
    double until = plat::nowSeconds() + 10;
    std::string starts;
    while ((starts = readFile(log)).find('\n') == starts.rfind('\n') && !c.confirmed && plat::nowSeconds() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(starts, c.confirmed ? "--updated-to 0.2.5\n" : "--updated-to 0.2.5\n--update-failed 0.2.5\n");
  }
}

// A new launcher that cannot be started at all: the launcher that installed
// it is still running and simply goes back, saying so.
TEST(UpdateFlow, NewLauncherThatCannotStartIsGoneBackFrom) {
  NEED_SERVER();
  publish("0.2.5", "good");
  Release release("veyra-update-nostart");
  App app;
  release.into(app, server);
  app.launcherIniPath = (release.dir / "user" / "launcher.ini").string();
  app.launcherExe = (release.dir / "no-such-launcher").string();
  app.startUpdate("v0.2.5", "0.2.5");
  runUpdate(app);
  EXPECT_EQ(app.updateStage, UpdateStageFailed);
  EXPECT_EQ(updateWords(app.updateNote), "The update to 0.2.5 could not start. You are back on 0.1.6.");
  EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.6\n");
  EXPECT_EQ(readFile(release.dir / "source" / "release.ini"), "version=0.1.6\n");
  EXPECT_EQ(app.keptRelease, "");
  EXPECT_EQ(app.settings.updateSkip, "0.2.5");
}

TEST(UpdateFlow, UpdateNowStartsOnceTheCheckOffersARelease) {
  NEED_SERVER();
  publish("0.1.7", "good");
  Release release("veyra-update-now");
  App app;
  release.into(app, server);
  app.updateNow = true;
  pollUpdateNow(app);
  EXPECT_EQ(app.updateStage, UpdateStageIdle) << "no check has answered yet";
  app.updateCheck->start(server.base() + "/latest/v0.1.7", false);
  double until = plat::nowSeconds() + 30;
  while (app.updateStage == UpdateStageIdle && plat::nowSeconds() < until) {
    pollUpdateNow(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(app.updateNow);
  runUpdate(app);
  EXPECT_EQ(app.updateStage, Restarting) << updateWords(app.updateNote);
  EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.7\n");
}

TEST(UpdateFlow, WrongChecksumFailsWithTheScriptsText) {
  NEED_SERVER();
  publish("0.1.8", "bad");
  Release release("veyra-update-badsum");
  App app;
  release.into(app, server);
  app.startUpdate("v0.1.8", "0.1.8");
  runUpdate(app);
  EXPECT_EQ(app.updateStage, UpdateStageFailed);
  EXPECT_EQ(updateWords(app.updateNote), "the download is damaged (its SHA-256 does not match)");
  EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.6\n");
}

TEST(UpdateFlow, MissingChecksumNeverAsksForTheArchive) {
  NEED_SERVER();
  publish("0.1.9", "none");
  Release release("veyra-update-nosum");
  for (bool french : {false, true}) {
    UiGlobalsGuard globals;
    App app;
    release.into(app, server);
    uiFrench = french;
    size_t mark = 0;
    requestsSince(server, mark);
    app.startUpdate("v0.1.9", "0.1.9");
    runUpdate(app);
    EXPECT_EQ(app.updateStage, UpdateStageFailed);
    EXPECT_EQ(updateWords(app.updateNote),
              french ? "Le téléchargement a échoué : HTTP 404." : "The download failed: HTTP 404.");
    std::vector<std::string> asked = requestsSince(server, mark);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "/download/v0.1.9/" + releaseAssetName("0.1.9") + ".sha256");
  }
}

TEST(UpdateFlow, StopDuringTheArchiveLeavesNothing) {
  NEED_SERVER();
  publish("0.2.1", "good", 4 * 1024 * 1024);  // trickles for about a minute
  Release release("veyra-update-stop");
  App app;
  release.into(app, server, "/slowdownload/");
  app.startUpdate("v0.2.1", "0.2.1");
  double until = plat::nowSeconds() + 30;
  while (app.updateBytesDone.load() == 0 && plat::nowSeconds() < until) {
    app.pollUpdate();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(app.updateBytesTotal.load(), 4000000u);
  app.cancelUpdate.store(true);
  runUpdate(app);
  EXPECT_EQ(app.updateStage, UpdateStageIdle);
  EXPECT_EQ(updateWords(app.updateNote), "The download failed: stopped.");
  EXPECT_FALSE(fs::exists(release.dir / "update" / releaseAssetName("0.2.1")));
}

// The launcher's own check before the script: a refused download is deleted
// with the update folder, and the release is left as it was.
TEST(UpdateFlow, UnsignedOrAlteredReleasesAreRefused) {
  NEED_SERVER();
  struct Case {
    const char* version;
    void (*spoil)(const std::string& zip);
    const char* message;  // beginning of the update's words
  };
  const Case cases[] = {
      {"0.3.1",
       [](const std::string& zip) {
         // Altered, with a checksum file to match: only the signature knows.
         std::string bytes = readFile(zip);
         bytes[bytes.size() / 2] ^= 0x55;
         writeFile(zip, bytes);
         std::string command = "cd '" + fs::path(zip).parent_path().string() + "' && sha256sum '" +
                               fs::path(zip).filename().string() + "' > '" + zip + ".sha256'";
         ASSERT_EQ(std::system(command.c_str()), 0);
       },
       "The download does not match the signed release"},
      {"0.3.2", [](const std::string& zip) { fs::remove(zip + ".sig"); },
       "The download failed: no signature file (HTTP 404)."},
  };
  for (const Case& c : cases) {
    publish(c.version, "good");
    c.spoil(testServerAssetsDir() + "/" + releaseAssetName(c.version));
    Release release("veyra-update-refused");
    App app;
    release.into(app, server);
    app.startUpdate(std::string("v") + c.version, c.version);
    runUpdate(app);
    EXPECT_EQ(app.updateStage, UpdateStageFailed) << c.version;
    EXPECT_EQ(updateWords(app.updateNote).rfind(c.message, 0), 0u) << updateWords(app.updateNote);
    EXPECT_FALSE(fs::exists(release.dir / "update")) << c.version;
    EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.6\n");
  }
}

// The signed size caps the archive: a server that goes on sending is cut off
// there, not at the 2 GiB any archive may have.
TEST(UpdateFlow, ArchiveLongerThanSignedIsCutAtTheSignedSize) {
  NEED_SERVER();
  publish("0.3.3", "good");
  const auto signedSize = uint64_t(fs::file_size(testServerAssetsDir() + "/" + releaseAssetName("0.3.3")));
  Release release("veyra-update-long");
  App app;
  release.into(app, server, "/longdownload/");
  app.startUpdate("v0.3.3", "0.3.3");
  runUpdate(app);
  EXPECT_EQ(app.updateStage, UpdateStageFailed);
  EXPECT_NE(updateWords(app.updateNote).find("the server sent more than the signed " + std::to_string(signedSize) +
                                             " bytes"),
            std::string::npos)
      << updateWords(app.updateNote);
  EXPECT_LE(app.updateBytesDone.load(), signedSize + (1u << 20));
  EXPECT_FALSE(fs::exists(release.dir / "update"));
  EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.1.6\n");
}

// A transfer that breaks off at half goes on from there (the .part and its
// ETag kept, Range and If-Range sent); a server that ignores Range gets a
// fresh start. Either way the signed size and SHA-256 decide.
TEST(UpdateFlow, CutDownloadResumes) {
  NEED_SERVER();
  publish("0.3.4", "good", 2 * 1024 * 1024);
  const std::string name = releaseAssetName("0.3.4");
  const auto size = double(fs::file_size(testServerAssetsDir() + "/" + name));
  const struct {
    const char* route;
    double maxServed;  // bytes of the archive sent in all, as a multiple of its size
  } cases[] = {{"/cutdownload/", 1.1}, {"/norange/", 1.6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    Release release("veyra-update-cut");
    App app;
    release.into(app, server, c.route);
    size_t mark = 0;
    requestsSince(server, mark);
    app.startUpdate("v0.3.4", "0.3.4");
    runUpdate(app);
    EXPECT_EQ(app.updateStage, Restarting) << updateWords(app.updateNote);
    EXPECT_EQ(readFile(release.dir / "launcher.txt"), "launcher 0.3.4\n");
    double served = 0;
    int answers = 0;
    for (const std::string& line : requestsSince(server, mark))
      if (line.rfind("sent ", 0) == 0 && line.size() > name.size() &&
          line.compare(line.size() - name.size(), name.size(), name) == 0) {
        served += std::stod(line.substr(5));
        ++answers;
      }
    // The figure bench/README.md quotes.
    std::printf("%s: archive %.0f bytes, %.0f sent in %d answers\n", c.route, size, served, answers);
    EXPECT_EQ(answers, 2) << "one cut, one resumed or fresh";
    EXPECT_GE(served, size);
    EXPECT_LE(served, c.maxServed * size);
  }
}

TEST(UpdateFlow, ProxyAskingForALogin) {
  NEED_SERVER();
  Release release("veyra-update-proxy");
  for (bool french : {false, true}) {
    UiGlobalsGuard globals;
    uiFrench = french;
    App app;
    release.into(app, server, "/proxy-login/");
    app.startUpdate("v0.1.7", "0.1.7");
    runUpdate(app);
    EXPECT_EQ(app.updateStage, UpdateStageFailed);
    EXPECT_EQ(updateWords(app.updateNote), french ? "Le proxy demande un identifiant." : "The proxy asks for a login.");
  }
}

struct ScriptCase {
  const char* name;
  const char* script;  // Python body replacing the update script
  int stage;
  const char* message;
};

TEST(UpdateFlow, ScriptOutcomes) {
  NEED_SERVER();
  publish("0.1.7", "good");
  const ScriptCase cases[] = {
      {"done ok", "print('step verify'); print('progress 5 10'); print('done ok')", Restarting, ""},
      {"bare done", "print('done')", UpdateStageFailed, "The update stopped (exit code 0)."},
      {"error line", "import sys; print('error first', flush=True); print('error bad checksum', file=sys.stderr); sys.exit(2)",
       UpdateStageFailed, "bad checksum"},
      {"step after done", "print('done ok'); print('step install')", UpdateStageFailed,
       "The update stopped (exit code 0)."},
      {"crash", "import sys; sys.exit(7)", UpdateStageFailed, "The update stopped (exit code 7)."},
  };
  for (const ScriptCase& c : cases) {
    Release release("veyra-update-script");
    writeFile(release.dir / "source" / "tools" / "apply_update.py", std::string(c.script) + "\n");
    App app;
    release.into(app, server);
    app.startUpdate("v0.1.7", "0.1.7");
    runUpdate(app);
    EXPECT_EQ(app.updateStage, c.stage) << c.name;
    EXPECT_EQ(updateWords(app.updateNote), c.message) << c.name;
  }
}

TEST(UpdateFlow, InterpreterThatCannotStart) {
  NEED_SERVER();
  publish("0.1.7", "good");
  Release release("veyra-update-nopython");
  App app;
  release.into(app, server);
  app.pythonExe = (release.dir / "kit" / "no-python").string();
  app.startUpdate("v0.1.7", "0.1.7");
  runUpdate(app);
  EXPECT_EQ(app.updateStage, UpdateStageFailed);
  EXPECT_EQ(updateWords(app.updateNote).rfind("The update could not start: ", 0), 0u) << updateWords(app.updateNote);
  EXPECT_GT(updateWords(app.updateNote).size(), 28u);
}

}  // namespace
