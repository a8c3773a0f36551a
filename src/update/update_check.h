// The release check: asks the release service for its latest release on a
// thread of its own and publishes the outcome under `mutex`.
#pragma once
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
  std::thread thread;  // main thread only

  void start(const std::string& url, bool manual);
};

// The release-page prefix the check appends the tag to.
extern const char* const releasePagePrefix;
// The first "tag_name" string member, accepted as 1 to 63 of [A-Za-z0-9._+-].
bool findTagName(const std::string& body, std::string& tag);
// Why a check without an accepted tag failed: nothing published for a 404,
// the status for any other answer, else the transfer.
CheckFailure classifyCheckFailure(bool transferOk, int status);
// The check body: asks `url` and publishes the outcome in `check`.
void runUpdateCheck(UpdateCheck& check, const std::string& url);
