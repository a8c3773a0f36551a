// Pieces of the update that stand alone: the asset name, the update
// script's command line and the reading of its output lines.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "Morvane-<version>-tambler.zip" on Windows, "...-tambler-linux.zip" on Linux.
std::string releaseAssetName(const std::string& version);

// The interpreter's arguments for the update script.
std::vector<std::string> installerArgs(const std::string& sourceDir, const std::string& zipPath,
                                       const std::string& version, const std::string& releaseDir);

// Applies one output line of the update script: "step ", "progress A B",
// "error " and "done " lines; anything else is ignored.
void applyInstallerLine(const std::string& line, std::string& step, std::atomic<uint64_t>& done,
                        std::atomic<uint64_t>& total, std::string& message);
// Whether applyInstallerLine acts on the line: the output reader never drops these.
bool isInstallerLine(std::string_view line);

// The launcher's own arguments for starting it again: every `--release` value
// replaced by the absolute `releaseDir` (it starts in the release folder),
// without what an earlier update added ("--updated-to", "--update-failed")
// and without "--repair".
std::vector<std::string> relaunchArguments(const std::vector<std::string>& args, const std::string& releaseDir);
// The restarted launcher's arguments: relaunchArguments and one
// "--updated-to <version>" at the end.
std::vector<std::string> restartArguments(const std::vector<std::string>& args, const std::string& releaseDir,
                                          const std::string& version);

// What the update has to say, kept as what happened and put into words where
// it is shown (ui/words.h).
enum class UpdateNoteKind {
  None,
  NotNewer,        // the release offered is not newer than this launcher
  NotTakenEffect,  // this restart chain installed `version` and the launcher stayed older
  DownloadFailed,  // detail: the transfer's text
  ProxyLogin,      // the download's proxy asked for a login (407)
  SavesNotKept,    // the saves could not be backed up, so nothing was installed; detail: why
  Refused,         // code: the ReleaseRefusal; detail: what differed
  CouldNotStart,   // the update script did not start; detail: the system's text
  RestartFailed,   // `version` is installed, the new launcher did not start; detail: the system's text
  ScriptError,     // detail: the script's last "error " words
  ScriptStopped,   // the script failed without a word; code: its exit code
  RolledBack,      // `version` did not start, and the launcher went back to this release
  RollbackFailed,  // `version` did not start and going back failed too; detail: why
  GoBackFailed,    // "Go back to `version`" failed; detail: the script's or the system's words
};
struct UpdateNote {
  UpdateNoteKind kind = UpdateNoteKind::None;
  std::string version;
  std::string detail;  // as the system, the transfer or the script gave it
  int code = 0;
};

// A repair is the same version's archive installed again over a damaged release.
enum class UpdateKind { Update, Repair };

struct App;
// --update-now: once the release check reports a newer release while no update
// is under way, starts it and forgets the option. Starts no check of its own.
void pollUpdateNow(App& app);
