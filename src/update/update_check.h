// The release check: asks the release service for its latest release on a
// thread of its own and publishes the outcome under `mutex`.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

enum UpdateState { UpdateIdle = 0, UpdateChecking = 1, UpdateUpToDate = 2, UpdateAvailable = 3, UpdateFailed = 4 };

// Why the last check failed, kept as what happened and worded where it is
// shown (ui/words.h).
enum class CheckFailure {
  Transfer,       // the transfer failed: `error` holds its own text
  NoRelease,      // the service answered 404: nothing published yet
  HttpStatus,     // any other answer without an accepted tag: `httpStatus`
  CouldNotStart,  // the check's thread did not start: `error` holds the system's text
  ProxyLogin,     // a proxy asked for a login (407)
  RateLimited,    // the network ran out of requests: `retryAt` says when to ask again
};

// Held by the App through a shared_ptr, and by a running check's thread too:
// a check that outlives a closing launcher keeps its own copy alive and never
// touches the destroyed App.
struct UpdateCheck : std::enable_shared_from_this<UpdateCheck> {
  std::mutex mutex;  // guards every field but `thread`
  int state = UpdateIdle;
  std::string latestVersion, releasePage, latestTag;
  // Set only by a failed check.
  CheckFailure failure = CheckFailure::Transfer;
  int httpStatus = 0;
  std::string error;  // the transfer's or the system's own text; empty for an answer
  bool manual = false;
  // A version the launcher went back from: an automatic check finds it not
  // newer; a manual one still offers it. Set from launcher.ini.
  std::string skipVersion;
  int64_t retryAt = 0;             // rate limited: no automatic check before (seconds since 1970; 0 = unsaid)
  // The release page's "latest" address, asked when the API is limited or
  // down: its redirect names the tag and costs no API quota; empty = none.
  // Main thread only.
  std::string latestUrl;
  std::thread thread;  // main thread only

  void start(const std::string& url, bool manual);
};

// The default "latest" redirect of the project's release pages.
extern const char* const latestReleasePage;

// The release-page prefix the check appends the tag to.
extern const char* const releasePagePrefix;
// The first "tag_name" string member, accepted as 1 to 63 of [A-Za-z0-9._+-].
bool findTagName(const std::string& body, std::string& tag);
// Why a check without an accepted tag failed: nothing published for a 404,
// the status for any other answer, else the transfer.
CheckFailure classifyCheckFailure(bool transferOk, int status);
// The tag a "latest" redirect's Location names (".../releases/tag/<tag>"),
// accepted as findTagName accepts one.
bool tagFromLatestLocation(const std::string& location, std::string& tag);
// When a limited answer allows the next request: the later of Retry-After
// (seconds from `now`) and X-RateLimit-Reset (seconds since 1970) among
// `headers`; 0 when neither is there.
int64_t retryTimeFrom(const std::string& headers, int64_t now);
// Whether an answer says the network ran out of requests: 429, or 403 with
// no requests remaining or a Retry-After.
bool isRateLimited(int status, const std::string& headers);
// The check body: asks `url`, and `latestUrl` when that is limited or fails,
// and publishes the outcome in `check`.
void runUpdateCheck(UpdateCheck& check, const std::string& url, const std::string& latestUrl);

struct App;
// The start-up check, unless an earlier answer asked to wait: then the
// limit is what the check shows, and nothing is asked.
void startAutomaticCheck(App& app);
// Keeps a rate limit's time in launcher.ini so the next starts wait too.
void pollCheckLimit(App& app);
