// The update's App side on any platform: refusals of startUpdate, and a check
// still running when the App goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "app/app.h"
#include "plat/text.h"
#include "test_server.h"
#include "test_support.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/update_check.h"

namespace {

struct Refusal {
  const char* name;
  int stage;
  bool building, gameRunning, discChecking;
  const char* tag;
  const char* version;
};

TEST(UpdateStart, Refusals) {
  const Refusal cases[] = {
      {"downloading", Downloading, false, false, false, "v0.1.7", "0.1.7"},
      {"installing", Installing, false, false, false, "v0.1.7", "0.1.7"},
      {"restarting", Restarting, false, false, false, "v0.1.7", "0.1.7"},
      {"building", UpdateStageIdle, true, false, false, "v0.1.7", "0.1.7"},
      {"game running", UpdateStageFailed, false, true, false, "v0.1.7", "0.1.7"},
      {"disc check", UpdateStageIdle, false, false, true, "v0.1.7", "0.1.7"},
      {"no tag", UpdateStageIdle, false, false, false, "", "0.1.7"},
      {"no version", UpdateStageIdle, false, false, false, "v0.1.7", ""},
  };
  for (const Refusal& c : cases) {
    App app;
    app.releaseDir = plat::pathToUtf8(std::filesystem::temp_directory_path() / "veyra-refused-update");
    app.downloadPrefix = "http://127.0.0.1:1/";
    app.updateStage = c.stage;
    app.building = c.building;
    app.gameRunning = c.gameRunning;
    app.discChecking = c.discChecking;
    app.updateNote = {UpdateNoteKind::ScriptError, "0.1.7", "earlier", 0};
    app.startUpdate(c.tag, c.version);
    EXPECT_EQ(app.updateStage, c.stage) << c.name;
    EXPECT_EQ(updateWords(app.updateNote), "earlier") << c.name;
    EXPECT_FALSE(app.updateThread.joinable()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(plat::pathFromUtf8(updateDir(app)))) << c.name;
  }
}

// Whatever the release service offers: never an older or the same version,
// and never one this restart chain already installed without effect. Each is
// refused before anything is downloaded, with the reason shown.
TEST(UpdateStart, VersionsNeverInstalled) {
  const struct {
    const char* version;
    const char* unreached;
    const char* english;
    const char* french;
  } cases[] = {
      {"0.1.6", "", "Version 0.1.6 is not newer than this launcher (0.1.6): nothing was installed.",
       "La version 0.1.6 n'est pas plus récente que ce lanceur (0.1.6) : rien n'a été installé."},
      {"0.1.5", "", "Version 0.1.5 is not newer than this launcher (0.1.6): nothing was installed.", nullptr},
      {"0.1.6-rc1", "", "Version 0.1.6-rc1 is not newer than this launcher (0.1.6): nothing was installed.", nullptr},
      {"0.1.7", "0.1.7", "Version 0.1.7 was installed, but the launcher is still version 0.1.6: the update is not tried again.",
       "La version 0.1.7 a été installée, mais le lanceur est resté en version 0.1.6 : la mise à jour n'est pas relancée."},
  };
  for (const auto& c : cases)
    for (bool french : {false, true}) {
      if (french && !c.french) continue;
      UiGlobalsGuard globals;
      App app;
      app.releaseDir = plat::pathToUtf8(std::filesystem::temp_directory_path() / "veyra-never-update");
      app.downloadPrefix = "http://127.0.0.1:1/";
      app.unreachedVersion = c.unreached;
      uiFrench = french;
      app.startUpdate(std::string("v") + c.version, c.version);
      EXPECT_EQ(app.updateStage, UpdateStageFailed) << c.version;
      EXPECT_EQ(updateWords(app.updateNote), french ? c.french : c.english);
      EXPECT_FALSE(app.updateThread.joinable()) << c.version;
      EXPECT_FALSE(std::filesystem::exists(plat::pathFromUtf8(updateDir(app)))) << c.version;
    }
}

// A limited check keeps its time in launcher.ini, and the next start asks
// nothing before it; after it, the start-up check runs again.
TEST(UpdateStart, RateLimitIsKeptAndWaitedFor) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "veyra-rate-limit";
  std::filesystem::create_directories(dir);
  const std::string ini = plat::pathToUtf8(dir / "launcher.ini");
  {
    App app;
    app.launcherIniPath = ini;
    app.updateUrl = server.base() + "/limited/403";
    app.updateCheck->latestUrl = server.base() + "/status/404";
    startAutomaticCheck(app);
    const double until = plat::nowSeconds() + 30;
    for (;;) {
      pollCheckLimit(app);
      std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
      if (app.updateCheck->state != UpdateChecking || plat::nowSeconds() > until) break;
    }
    pollCheckLimit(app);
    app.updateCheck->thread.join();
  }
  LauncherSettings saved;
  ASSERT_TRUE(saved.load(ini));
  EXPECT_EQ(saved.updateRetryAfter, 2000000000);
  for (const int64_t retryAfter : {int64_t(2000000000), int64_t(1)}) {
    App app;
    app.launcherIniPath = ini;
    app.settings.updateRetryAfter = retryAfter;
    app.updateUrl = server.base() + "/latest/v0.1.7";
    startAutomaticCheck(app);
    const bool waited = retryAfter > 1;
    EXPECT_EQ(app.updateCheck->thread.joinable(), !waited) << "asked before the reset";
    if (app.updateCheck->thread.joinable()) app.updateCheck->thread.join();
    std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
    EXPECT_EQ(app.updateCheck->state, waited ? UpdateFailed : UpdateAvailable);
    if (waited) {
      EXPECT_EQ(app.updateCheck->failure, CheckFailure::RateLimited);
    }
  }
  std::filesystem::remove_all(dir);
}

// The check's thread must outlive the App without touching it. Only
// AddressSanitizer (VEYRA_ASAN) sees a fault here, as a use after free: the
// test keeps no reference of its own, which would keep the memory allocated.
TEST(UpdateStart, CheckOutlivesTheApp) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  std::weak_ptr<UpdateCheck> watched;
  {
    auto app = std::make_unique<App>();
    app->updateCheck->start(server.base() + "/delayed-latest/3000", false);
    watched = app->updateCheck;
  }
  // The App is gone before the answer: it did not wait, and what the thread
  // writes into is the check it shares, still alive.
  std::shared_ptr<UpdateCheck> check = watched.lock();
  ASSERT_NE(check, nullptr);
  {
    std::lock_guard lock(check->mutex);
    EXPECT_EQ(check->state, UpdateChecking);
  }
  // The answer comes, and is published there (under ASan: with nothing freed touched).
  ASSERT_TRUE(waitUntil(
      [&] {
        std::lock_guard lock(check->mutex);
        return check->state != UpdateChecking;
      },
      20));
  std::lock_guard lock(check->mutex);
  EXPECT_EQ(check->state, UpdateAvailable);
  EXPECT_FALSE(check->latestVersion.empty());
}

}  // namespace
