// What happened, put into words. Activities store what they came to as a kind
// and its facts (a duration, a version, an exit code, the system's or a
// script's own text); the interface words it each time it is drawn, in the
// language of that moment, so a switch of language changes every text on the
// screen at once. One function per family of kinds; each returns empty for
// "nothing to say".
#pragma once
#include <cstdint>
#include <string>

#include "app/app.h"

// The status line under the Play button.
std::string statusWords(const StatusNote& note);
// The short reason a disc image was not accepted; the script's own words stay
// in App::discCheckOutput.
std::string rejectionWords(DiscRejection rejection);
// Why the last preparation failed: the script's own words, or the launcher's.
std::string buildFailureWords(const BuildProgress& progress);
// Why the release check failed, from its fields copied under its lock.
std::string checkFailureWords(CheckFailure failure, int httpStatus, const std::string& error);
// The whole sentence for a failed check: the proxy's login, the rate limit
// with the local time of the next try (`retryAt`, seconds since 1970), else
// "Could not check: " and the reason above.
std::string checkFailedSentence(CheckFailure failure, int httpStatus, const std::string& error, int64_t retryAt);
// What the update has to say: why it failed or was refused.
std::string updateWords(const UpdateNote& note);
// A preflight finding: its one-line reason, with the fix.
std::string preflightWords(const PreflightFinding& finding);
// What most likely made a build or a disc check fail, and what to do about it;
// both empty for FailureCause::None.
struct CauseWords {
  std::string cause, fix;
};
CauseWords causeWords(FailureCause cause);
// "Likely cause: " with the cause and its fix, as one line; empty for None.
std::string likelyCauseLine(FailureCause cause);
// The stall notice of a step silent for this long.
std::string stallWords(double silentSeconds);
// What the check of the launcher's files found: all in place, or how many
// are missing or changed.
std::string fileCheckWords(const FileCheck& result);
