// The game in Steam's library: a non-Steam shortcut to the launcher added to
// (and taken out of) every Steam account on this computer, with library
// artwork drawn by the launcher. Steam keeps the shortcuts of an account in
// userdata/<account>/config/shortcuts.vdf and their pictures in config/grid/.
// What happened is kept as a kind and its facts; the interface and the
// headless commands put it into words.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct App;

enum class SteamOutcomeKind {
  None,
  Added,         // to `accounts` accounts
  AlreadyThere,  // every account had it already (its artwork is drawn again)
  Removed,       // from `accounts` accounts
  NotThere,      // no account had it
  NoSteam,       // Steam is not installed here
  NoAccount,     // Steam is installed but nobody has signed in yet
  SteamRunning,  // refused: Steam would write its own copy back when it exits
  Damaged,       // `file` is not a shortcuts file Steam wrote: `detail`; nothing written
  Failed,        // `file`: `detail`
};

struct SteamOutcome {
  SteamOutcomeKind kind = SteamOutcomeKind::None;
  int accounts = 0;
  std::string file, detail;
};

struct SteamState {
  SteamOutcome last;
  bool lookedFor = false, installed = false;  // Steam's folders, looked for once a run
};

struct SteamAccount {
  std::string id;         // the account's folder name under userdata
  std::string configDir;  // userdata/<id>/config
};

struct SteamShortcut {
  std::string appName, exe, startDir, icon;  // exe and startDir quoted, as Steam stores them
  uint32_t appId = 0;
};

// The id Steam gives a non-Steam shortcut: the CRC-32 of its quoted target
// and its name, with the top bit set. Its pictures are named after it.
uint32_t shortcutAppId(const std::string& quotedExe, const std::string& appName);
// The launcher's shortcut: named "Emberfall", starting `exePath` in its own folder.
SteamShortcut launcherShortcut(const std::string& exePath, const std::string& gridDir);

// Edits of a shortcuts.vdf's bytes (empty: no file yet). Every other shortcut
// keeps its bytes; only the numbering after a removed one follows Steam's own.
// False with `error` when the bytes are not a shortcuts file.
bool addShortcut(const std::string& bytes, const SteamShortcut& shortcut, std::string& out, bool& added,
                 std::string& error);
bool removeShortcut(const std::string& bytes, const std::string& exePath, std::string& out,
                    std::vector<uint32_t>& removedIds, std::string& error);

// The signed-in accounts of the Steam folders given.
std::vector<SteamAccount> steamAccounts(const std::vector<std::string>& steamDirs);

// The whole operation over the accounts given, `exePath` being the launcher.
SteamOutcome addToSteamAccounts(const std::vector<SteamAccount>& accounts, const std::string& exePath);
SteamOutcome removeFromSteamAccounts(const std::vector<SteamAccount>& accounts, const std::string& exePath);

// The same for this computer's Steam, refused while Steam runs; the outcome
// is also kept in the App.
SteamOutcome addToSteam(App& app);
SteamOutcome removeFromSteam(App& app);
// Whether Steam is installed here at all (the buttons say so when not).
bool steamInstalled();
