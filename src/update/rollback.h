// Going back to the release an update replaced. The update script keeps it in
// update/previous/<version>/ with "<version>.json" beside it once complete;
// the new launcher says that it runs by writing update/confirmed-<version>;
// the launcher that installed it waits for that word and, without it, puts
// the kept release back and starts it again.
#pragma once
#include <string>
#include <vector>

#include "plat/process.h"

struct App;

// The newest complete kept release in `updateDir` but `except`; empty when none is kept.
std::string keptRelease(const std::string& updateDir, const std::string& except = {});
// The kept release the launcher offers to go back to: never a copy of the
// version in place, which only a repair keeps (its damaged files).
std::string releaseToGoBackTo(const App& app);
// Whether the kept release `version` is complete.
bool releaseKept(const std::string& updateDir, const std::string& version);
// The file a launcher of `version` writes once it runs.
std::string confirmationPath(const std::string& updateDir, const std::string& version);
// Deletes every kept release but `keep` and every confirmation: the update
// that kept `keep` is in place for good.
void forgetOlderReleases(const std::string& updateDir, const std::string& keep);
// Deletes the kept release `version` and every confirmation: a repair of
// `version` is in place for good, and kept its damaged copy under that name.
void forgetKeptRelease(const std::string& updateDir, const std::string& version);

// The update script's arguments that put the kept `version` back.
std::vector<std::string> restoreArgs(const std::string& script, const std::string& version,
                                     const std::string& releaseDir);
// The arguments of the launcher started again after a failed update:
// relaunchArguments, then "--update-failed <version>".
std::vector<std::string> updateFailedArguments(const std::vector<std::string>& args, const std::string& releaseDir,
                                               const std::string& version);

// Seconds the installing launcher waits for the new one's word: 60, or
// VEYRA_UPDATE_CONFIRM_SECONDS when set above 0 (the tests' short wait).
double confirmationWaitSeconds();

// Puts the kept release `version` back with `script` (the update script of
// the release that is going back, which knows how it was kept) and waits for
// it to end. False with `error`: the script's last "error " words, or how it
// ended.
bool restoreKeptRelease(App& app, const std::string& script, const std::string& version, std::string& error);

// Puts back the release this launcher belongs to, kept when an update
// replaced it, with the script kept with it. False with `error`.
bool restoreOwnRelease(App& app, std::string& error);

// After the window has closed on an update's restart: waits for the new
// launcher (`app.restarted`) to say that it runs. Without that word within
// `waitSeconds`, or when it exits first, it is stopped, the kept release is
// put back and its launcher started with "--update-failed". False with
// `error` when going back failed too.
bool watchRestart(App& app, double waitSeconds, std::string& error);

// Writes the confirmation once, when this launcher was started by an update
// that installed its own version: called after the first frame and when a
// headless command begins.
void confirmRunning(App& app);

// Notes in launcher.ini that the launcher went back from `leftVersion`, now:
// --status says so, and that version is never offered again by itself.
void noteWentBack(App& app, const std::string& leftVersion);

// The Maintenance tab's "Go back" and --rollback: puts the kept release back
// with this release's script and notes it in launcher.ini. False with `error`.
bool goBack(App& app, std::string& error);
// The Maintenance tab's "Go back": goBack, then the launcher started again in
// its place. A failure stays on the Play tab as the update's note.
void goBackAndRestart(App& app);
