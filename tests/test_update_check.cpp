// The release check against the local release service: outcomes, the refusal
// while a check runs, and what a failure leaves of an earlier success.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "plat/text.h"
#include "test_server.h"
#include "ui/words.h"
#include "ui_harness.h"
#include "update/update_check.h"

namespace {

// Snapshot of an UpdateCheck's published fields, copied out under its mutex so tests can compare
// them after the lock is released; error holds the sentence built by checkFailureWords, not the
// raw error field.
struct Outcome {
  int state;
  std::string latestVersion, latestTag, releasePage, error;
  bool manual;
};

// Polls every 10 ms until the check leaves UpdateChecking, then returns a snapshot; after 30
// seconds it returns whatever state is current, so a stuck check fails an expectation instead of
// hanging the test. The check's thread is not joined here.
Outcome waitForCheck(UpdateCheck& check) {
  double until = plat::nowSeconds() + 30;
  for (;;) {
    {
      // State and result fields are read in one locked section, so the snapshot matches what the
      // check thread published together.
      std::lock_guard<std::mutex> lock(check.mutex);
      if (check.state != UpdateChecking || plat::nowSeconds() > until)
        return {check.state,
                check.latestVersion,
                check.latestTag,
                check.releasePage,
                checkFailureWords(check.failure, check.httpStatus, check.error),
                check.manual};
    }
    // The sleep is outside the locked block so the check thread can take the mutex to publish its
    // result.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

struct CheckCase {
  const char* path;
  int state;
  const char* version;  // expected latestVersion ("" when the check fails)
  const char* error;    // expected error ("" when it succeeds)
};

TEST(UpdateCheck, OutcomeTable) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  // Traces: "/latest/v0.1.7" yields "0.1.7" with the leading v dropped and UpdateAvailable;
  // "/latest/0.1.6" and the date-like tag count as up to date. "/bytes/100" is a 200 answer the
  // check cannot use, reported by its status; "/bytes/1048577", one byte more than 1 MiB, is
  // refused as too large.
  const CheckCase cases[] = {
      {"/repos/TheTamblers/Morvane/releases/latest", UpdateAvailable, "0.1.7", ""},
      {"/latest/v0.1.7", UpdateAvailable, "0.1.7", ""},
      {"/latest/V0.2.0", UpdateAvailable, "0.2.0", ""},
      {"/latest/0.1.6", UpdateUpToDate, "0.1.6", ""},
      {"/latest/v0.1.5", UpdateUpToDate, "0.1.5", ""},
      {"/latest/2026-12-01", UpdateUpToDate, "2026-12-01", ""},
      {"/status/404", UpdateFailed, "", "no release published yet"},
      {"/status/500", UpdateFailed, "", "HTTP 500"},
      {"/bytes/100", UpdateFailed, "", "HTTP 200"},
      {"/bytes/1048577", UpdateFailed, "", "response too large"},
  };
  for (const CheckCase& c : cases) {
    // A fresh shared check per row, so no row sees the state or last known release left by the one
    // before.
    auto check = std::make_shared<UpdateCheck>();
    check->start(server.base() + c.path, true);
    Outcome o = waitForCheck(*check);
    EXPECT_EQ(o.state, c.state) << c.path;
    EXPECT_EQ(o.latestVersion, c.version) << c.path;
    EXPECT_EQ(o.error, c.error) << c.path;
    // The release page is compared only on success; a failed row has no tag to build it from.
    if (c.state != UpdateFailed) {
      EXPECT_EQ(o.releasePage, std::string(releasePagePrefix) + o.latestTag) << c.path;
    }
    // Joined before the check goes out of scope, since the thread may still be finishing after it
    // published its state.
    if (check->thread.joinable()) check->thread.join();
  }
}

// A version the launcher went back from is offered again only when the
// player asks; the next one is offered as ever.
TEST(UpdateCheck, VersionGoneBackFromIsOfferedOnlyWhenAsked) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  const struct {
    const char* path;
    bool manual;
    int state;
  } cases[] = {
      {"/latest/v0.1.7", false, UpdateUpToDate},
      {"/latest/v0.1.7", true, UpdateAvailable},
      {"/latest/v0.1.8", false, UpdateAvailable},
  };
  for (const auto& c : cases) {
    auto check = std::make_shared<UpdateCheck>();
    // skipVersion marks 0.1.7 as gone back from: an automatic check reports it as UpdateUpToDate,
    // a manual one still offers it, and 0.1.8 is offered either way.
    check->skipVersion = "0.1.7";
    check->start(server.base() + c.path, c.manual);
    EXPECT_EQ(waitForCheck(*check).state, c.state) << c.path << (c.manual ? " asked" : " at start");
    if (check->thread.joinable()) check->thread.join();
  }
}

// A limited or failing API falls back to the release page's "latest"
// redirect; a 407 and a rate limit are told apart from other failures.
TEST(UpdateCheck, RateLimitsAndProxies) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  const struct {
    const char *api, *latest;
    int state;
    const char* version;
    CheckFailure failure;
    // When the API is limited or fails, latestUrl is asked instead, and a redirect to a tag gives
    // the version. If that fails too, a limited path gives RateLimited with retryAt from the reset
    // header (2000000000) or about now + 120 s; a 407 on either request gives ProxyLogin; a 404
    // from the API ends as NoRelease without the fallback.
    int64_t retryAt;  // -1: about two minutes from now
  } cases[] = {
      {"/limited/403", "/latest-redirect/v0.1.7", UpdateAvailable, "0.1.7", CheckFailure::Transfer, 0},
      {"/limited/429", "/latest-redirect/v0.1.7", UpdateAvailable, "0.1.7", CheckFailure::Transfer, 0},
      {"/status/502", "/latest-redirect/0.1.6", UpdateUpToDate, "0.1.6", CheckFailure::Transfer, 0},
      {"/limited/403", "/status/404", UpdateFailed, "", CheckFailure::RateLimited, 2000000000},
      {"/limited/429", "/status/429", UpdateFailed, "", CheckFailure::RateLimited, -1},
      {"/status/403", "/status/404", UpdateFailed, "", CheckFailure::HttpStatus, 0},
      {"/status/407", "", UpdateFailed, "", CheckFailure::ProxyLogin, 0},
      {"/status/500", "/status/407", UpdateFailed, "", CheckFailure::ProxyLogin, 0},
      {"/status/404", "/latest-redirect/v0.1.7", UpdateFailed, "", CheckFailure::NoRelease, 0},  // no release: no fallback
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.api) + " then " + c.latest);
    auto check = std::make_shared<UpdateCheck>();
    // An empty latest leaves latestUrl as the check was constructed with.
    if (*c.latest) check->latestUrl = server.base() + c.latest;
    // Taken just before start so the -1 rows can compare retryAt with now + 120 within 5 seconds.
    const auto now = int64_t(std::time(nullptr));
    check->start(server.base() + c.api, true);
    Outcome o = waitForCheck(*check);
    // After the join the thread has finished, so failure and retryAt are read below without the
    // mutex.
    check->thread.join();
    EXPECT_EQ(o.state, c.state);
    EXPECT_EQ(o.latestVersion, c.version);
    if (c.state != UpdateFailed) continue;
    EXPECT_EQ(check->failure, c.failure);
    if (c.retryAt >= 0) {
      EXPECT_EQ(check->retryAt, c.retryAt);
    } else {
      EXPECT_NEAR(double(check->retryAt), double(now + 120), 5.0);
    }
  }
}

TEST(UpdateCheck, FailureWordsInBothLanguages) {
  UiGlobalsGuard globals;
  // A local time whose clock reads 14:05; tm_isdst -1 lets mktime decide daylight saving, so the
  // sentence shows 14:05 in any time zone.
  std::tm at{};
  at.tm_year = 2026 - 1900;
  at.tm_mon = 11;
  at.tm_mday = 13;
  at.tm_hour = 14;
  at.tm_min = 5;
  at.tm_isdst = -1;
  const int64_t when = int64_t(std::mktime(&at));  // 14:05 local time
  const struct {
    CheckFailure failure;
    int status;
    int64_t retryAt;
    const char *english, *french;
  } cases[] = {
      {CheckFailure::ProxyLogin, 407, 0, "The proxy asks for a login.", "Le proxy demande un identifiant."},
      {CheckFailure::HttpStatus, 500, 0, "Could not check: HTTP 500.", "Vérification impossible : HTTP 500."},
      {CheckFailure::RateLimited, 403, when,
       "GitHub is limiting requests from your network; the launcher will ask again after 14:05.",
       "GitHub limite les demandes venant de votre réseau ; le lanceur redemandera après 14:05."},
  };
  for (const auto& c : cases)
    for (bool french : {false, true}) {
      // checkFailedSentence follows the global uiFrench, so each case is checked in both languages
      // by switching it.
      uiFrench = french;
      EXPECT_EQ(checkFailedSentence(c.failure, c.status, "", c.retryAt), french ? c.french : c.english);
    }
  // Retry-After 30 counts from the given now, 100 + 30 = 130, and wins over the reset header; when
  // Retry-After is not a number, X-RateLimit-Reset 500 is taken as an absolute time. Header names
  // match in any case.
  EXPECT_EQ(retryTimeFrom("Retry-After: 30\r\nx-ratelimit-reset: 50\r\n", 100), 130);
  EXPECT_EQ(retryTimeFrom("X-RateLimit-Reset: 500\r\nRetry-After: soon\r\n", 100), 500);
  std::string tag;
  // The tag is the segment after releases/tag/, with the query ?x=1 dropped; a URL without that
  // segment, or with a space in the tag, is refused.
  EXPECT_TRUE(tagFromLatestLocation("https://github.com/TheTamblers/Morvane/releases/tag/v0.1.7?x=1", tag));
  EXPECT_EQ(tag, "v0.1.7");
  EXPECT_FALSE(tagFromLatestLocation("https://github.com/TheTamblers/Morvane/releases", tag));
  EXPECT_FALSE(tagFromLatestLocation("https://github.com/TheTamblers/Morvane/releases/tag/a b", tag));
}

TEST(UpdateCheck, BadUrlFailsWithItsText) {
  auto check = std::make_shared<UpdateCheck>();
  // The ftp scheme still ends through the check's thread in UpdateFailed with "bad URL", and
  // manual keeps the value passed to start.
  check->start("ftp://127.0.0.1/x", false);
  Outcome o = waitForCheck(*check);
  EXPECT_EQ(o.state, UpdateFailed);
  EXPECT_EQ(o.error, "bad URL");
  EXPECT_FALSE(o.manual);
  check->thread.join();
}

TEST(UpdateCheck, SecondStartWhileCheckingIsDropped) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  auto check = std::make_shared<UpdateCheck>();
  // The server holds the first answer for 800 ms, so the second start arrives while state is
  // UpdateChecking and is dropped: the result is the first one's, with manual still false.
  check->start(server.base() + "/delayed-latest/800", false);
  check->start(server.base() + "/status/404", true);
  Outcome o = waitForCheck(*check);
  EXPECT_EQ(o.state, UpdateAvailable);
  EXPECT_FALSE(o.manual);
  check->thread.join();
}

TEST(UpdateCheck, FailureKeepsTheLastKnownRelease) {
  TestServer server;
  std::string why;
  if (!testServer(server, why)) GTEST_SKIP() << why;
  auto check = std::make_shared<UpdateCheck>();
  check->start(server.base() + "/latest/v0.1.7", false);
  ASSERT_EQ(waitForCheck(*check).state, UpdateAvailable);
  // This failure must not clear latestTag or releasePage, while state and manual follow the new
  // start.
  check->start(server.base() + "/status/404", true);
  Outcome o = waitForCheck(*check);
  EXPECT_EQ(o.state, UpdateFailed);
  EXPECT_TRUE(o.manual);
  EXPECT_EQ(o.latestTag, "v0.1.7");
  EXPECT_EQ(o.releasePage, std::string(releasePagePrefix) + "v0.1.7");
  // Starting after a finished check is accepted, unlike a start made while one is running.
  check->start(server.base() + "/latest/v0.1.8", false);
  o = waitForCheck(*check);
  EXPECT_EQ(o.state, UpdateAvailable);
  EXPECT_EQ(o.error, "no release published yet");  // a success leaves the last error
  check->thread.join();
}

}  // namespace
