// The release check: one GET of the latest-release answer on a thread of its
// own, the tag found by a plain scan of the body, the outcome published once.
#include "update/update_check.h"

#include <ctime>
#include <system_error>

#include "app/app.h"
#include "app/digest.h"
#include "plat/http.h"
#include "update/version.h"

// The check appends the found tag to this prefix to form `releasePage`.
const char* const releasePagePrefix = "https://github.com/TheTamblers/Morvane/releases/tag/";
const char* const latestReleasePage = "https://github.com/TheTamblers/Morvane/releases/latest";

namespace {
// Cap on the body size, passed to httpGet for both the API answer and the release-page answer.
const uint64_t maxAnswerBytes = 1048576;
// HTTP 407, Proxy Authentication Required. Either request answering it marks the failure as
// ProxyLogin.
const int proxyLoginStatus = 407;

int64_t secondsSince1970() { return int64_t(std::time(nullptr)); }
}  // namespace

// Runs on the check's own thread. All requests work on locals, and `check` is written only under
// its mutex at the end, so the main thread sees one finished outcome.
void runUpdateCheck(UpdateCheck& check, const std::string& url, const std::string& latestUrl) {
  const std::string agent = std::string("Veyra-Launcher/") + launcherVersion;
  std::string body, error, tag;
  int status = 0;
  plat::HttpExtras api;
  bool ok = plat::httpGet(url, agent, body, status, error, maxAnswerBytes, &api);
  // A tag counts only from a 200 answer whose body findTagName accepts, so a 304 or a malformed
  // body leaves `found` false.
  bool found = ok && status == 200 && findTagName(body, tag);
  // A limited or failing API still leaves the release page, whose "latest"
  // address redirects to the newest tag.
  int pageStatus = 0;
  // The page is asked only after a failed transfer, a 403, a 429 or a 5xx. A 404 skips it, and
  // classifyCheckFailure then reports NoRelease.
  if (!found && !latestUrl.empty() && (!ok || status == 403 || status == 429 || status >= 500)) {
    plat::HttpExtras page;
    // Redirects stay unfollowed so the 3xx status and its Location header can be read directly.
    page.followRedirects = false;
    std::string pageBody, pageError;
    bool pageOk = plat::httpGet(latestUrl, agent, pageBody, pageStatus, pageError, maxAnswerBytes, &page);
    found = pageOk && pageStatus >= 300 && pageStatus < 400 &&
            tagFromLatestLocation(plat::headerValue(page.headers, "Location"), tag);
    // Zeroing the status of a failed page transfer means only a completed page answer can turn the
    // failure into ProxyLogin below.
    if (!pageOk) pageStatus = 0;
  }
  bool newer = found && isNewerRelease(tag, launcherVersion);
  std::lock_guard<std::mutex> lock(check.mutex);
  if (found) {
    // A leading v or V is dropped, so tag "v1.4.0" gives latestVersion "1.4.0" for the skipVersion
    // comparison. latestTag and the page address keep the tag as published.
    check.latestVersion = (tag[0] == 'v' || tag[0] == 'V') ? tag.substr(1) : tag;
    check.latestTag = tag;
    check.releasePage = releasePagePrefix + tag;
    // A skipped version only hides the offer from automatic checks. A manual check still reports
    // it as available.
    const bool skipped = !check.manual && !check.skipVersion.empty() && check.latestVersion == check.skipVersion;
    check.state = newer && !skipped ? UpdateAvailable : UpdateUpToDate;
  } else {
    check.state = UpdateFailed;
    // Precedence: the classification from the API answer, then a 407 from either request, else a
    // rate limit read from the API headers, which also sets retryAt.
    check.failure = classifyCheckFailure(ok, status);
    check.httpStatus = status;
    check.error = ok ? std::string() : error;
    if ((ok && status == proxyLoginStatus) || pageStatus == proxyLoginStatus) {
      check.failure = CheckFailure::ProxyLogin;
    } else if (ok && isRateLimited(status, api.headers)) {
      check.failure = CheckFailure::RateLimited;
      check.retryAt = retryTimeFrom(api.headers, secondsSince1970());
    }
  }
}

void startAutomaticCheck(App& app) {
  if (!app.settings.updateCheck) return;
  // A saved retry time still in the future publishes the rate-limit failure without any request,
  // so a restart does not spend quota early.
  if (app.settings.updateRetryAfter > secondsSince1970()) {
    std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
    app.updateCheck->state = UpdateFailed;
    app.updateCheck->manual = false;
    app.updateCheck->failure = CheckFailure::RateLimited;
    app.updateCheck->retryAt = app.settings.updateRetryAfter;
    return;
  }
  app.updateCheck->start(app.updateUrl, false);
}

void pollCheckLimit(App& app) {
  int64_t retryAt;
  {
    std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
    if (app.updateCheck->state != UpdateFailed || app.updateCheck->failure != CheckFailure::RateLimited) return;
    retryAt = app.updateCheck->retryAt;
  }
  // Only a later retry time is written, so each limit reaches launcher.ini once rather than on
  // every poll.
  if (retryAt <= app.settings.updateRetryAfter) return;
  app.settings.updateRetryAfter = retryAt;
  app.settings.save(app.launcherIniPath);
}

void UpdateCheck::start(const std::string& url, bool manualCheck) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A second start while a check runs does nothing, which keeps a single thread per check.
    if (state == UpdateChecking) return;
    state = UpdateChecking;
    manual = manualCheck;
  }
  // An earlier, finished thread must be joined first: assigning over a joinable std::thread calls
  // std::terminate.
  if (thread.joinable()) thread.join();
  // The thread keeps this record alive: a launcher closing meanwhile lets the
  // check run on without waiting, and nothing it writes has been freed.
  std::shared_ptr<UpdateCheck> self = shared_from_this();
  try {
    // The thread captures `url` and `latestUrl` by value, since `latestUrl` belongs to the main
    // thread.
    thread = std::thread([self, url, latest = latestUrl] { runUpdateCheck(*self, url, latest); });
  } catch (const std::system_error& e) {
    // The check never ran: it must not stay "Checking" for good.
    std::lock_guard<std::mutex> lock(mutex);
    state = UpdateFailed;
    failure = CheckFailure::CouldNotStart;
    error = e.what();
  }
}

// Read under the lock because the check thread may be publishing these fields at the same moment.
void digestUpdateCheck(Digest& d, App& app) {
  std::lock_guard<std::mutex> lock(app.updateCheck->mutex);
  d.add(app.updateCheck->state);
  d.add(app.updateCheck->latestVersion);
  d.add(app.updateCheck->latestTag);
  d.add(app.updateCheck->releasePage);
  d.add(app.updateCheck->error);
  d.add(int(app.updateCheck->failure));
  d.add(app.updateCheck->httpStatus);
  d.add(app.updateCheck->manual);
}
