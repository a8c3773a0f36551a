// Adding the launcher to Steam's library and taking it out again.
//
// Sections: the shortcut · editing shortcuts.vdf · accounts · the operations
#include "steam/steam_library.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "plat/files.h"
#include "plat/layout.h"
#include "plat/shell.h"
#include "plat/steam.h"
#include "plat/text.h"
#include "selftest/png.h"
#include "steam/artwork.h"
#include "steam/binary_vdf.h"

namespace fs = std::filesystem;

namespace {

// The shortcut's name is part of the appid hash, so another name gives another id and other
// artwork file names; finding and removing the launcher's shortcut goes by its Exe, not by this
// name.
constexpr const char* kAppName = "Emberfall";
// Compared with the file's top-level key after that key is lower-cased, so it must stay all
// lower-case.
constexpr const char* kRootKey = "shortcuts";
// The copy of an account's shortcuts.vdf from before the launcher changed it.
constexpr const char* kCopySuffix = ".bak";

std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// Strips one pair of quotes only when both ends have one; a lone `"` or unquoted text comes back
// unchanged.
std::string unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace

// --- the shortcut ---------------------------------------------------------------

uint32_t shortcutAppId(const std::string& quotedExe, const std::string& appName) {
  // The quoted target and the name are joined with no separator, so the quotes are part of what is
  // hashed.
  const std::string key = quotedExe + appName;
  // Setting the top bit makes every id at least 0x80000000.
  return crc32(reinterpret_cast<const unsigned char*>(key.data()), key.size()) | 0x80000000u;
}

SteamShortcut launcherShortcut(const std::string& exePath, const std::string& gridDir) {
  SteamShortcut s;
  s.appName = kAppName;
  s.exe = inQuotes(exePath);
  // Steam keeps the folder with its closing separator.
  std::string folder = plat::pathToUtf8(plat::pathFromUtf8(exePath).parent_path());
  folder = plat::joinPath(folder, "");
  s.startDir = inQuotes(folder);
  // Computed from the quoted exe, as Steam does, and before the icon path, which is named after
  // it.
  s.appId = shortcutAppId(s.exe, s.appName);
  s.icon = plat::joinPath(gridDir, std::to_string(s.appId) + "_icon.png");
  return s;
}

// --- editing shortcuts.vdf ---------------------------------------------------------

namespace {

// The appid is stored as an int32, so an id with its top bit set is written as a negative number;
// removeShortcut's cast back to uint32_t recovers the same id.
VdfNode shortcutNode(const std::string& key, const SteamShortcut& s) {
  return vdfMap(key, {vdfInt32("appid", int32_t(s.appId)), vdfString("AppName", s.appName), vdfString("Exe", s.exe),
                      vdfString("StartDir", s.startDir), vdfString("icon", s.icon), vdfString("ShortcutPath", ""),
                      vdfString("LaunchOptions", ""), vdfInt32("IsHidden", 0), vdfInt32("AllowDesktopConfig", 1),
                      vdfInt32("AllowOverlay", 1), vdfInt32("OpenVR", 0), vdfInt32("Devkit", 0),
                      vdfString("DevkitGameID", ""), vdfInt32("DevkitOverrideAppID", 0), vdfInt32("LastPlayTime", 0),
                      vdfString("FlatpakAppID", ""), vdfMap("tags")});
}

// The file's one top-level map of shortcuts.
bool shortcutsMap(const std::string& bytes, std::vector<VdfNode>& top, std::string& error) {
  // The callers have already handled empty bytes, so a file holding only an end mark gives zero
  // nodes here and fails the check below.
  if (!parseVdf(bytes, top, error)) return false;
  std::string key = top.size() == 1 ? top[0].key : std::string();
  // Lower-cased so "Shortcuts" or "SHORTCUTS" is accepted, matching the case-blind key lookups
  // elsewhere.
  for (char& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (top.size() != 1 || top[0].type != kVdfMap || key != kRootKey) {
    error = "it does not hold one list of shortcuts";
    return false;
  }
  // Every shortcut must be a map, because vdfFind and the child-offset arithmetic in
  // removeShortcut assume one.
  for (const VdfNode& child : top[0].children)
    if (child.type != kVdfMap) {
      error = "its shortcut " + child.key + " is not a list of fields";
      return false;
    }
  return true;
}

bool targetsLauncher(const VdfNode& shortcut, const std::string& exePath) {
  const VdfNode* exe = vdfFind(shortcut, "Exe");
  // An Exe that is missing or not a string never matches, so such a shortcut is always kept.
  return exe && exe->type == kVdfString && plat::samePathPart(unquoted(exe->text), exePath);
}

// Where a map node's children begin: after its type byte, key and NUL.
size_t bodyStart(const VdfNode& map) { return map.begin + 1 + map.key.size() + 1; }

}  // namespace

bool addShortcut(const std::string& bytes, const SteamShortcut& shortcut, std::string& out, bool& added,
                 std::string& error) {
  // Stays false both on refusal and when the launcher is already listed, so the caller writes only
  // real changes.
  added = false;
  // No file yet: a whole new file is built holding the one shortcut, named "0".
  if (bytes.empty()) {
    out = writeVdf({vdfMap(kRootKey, {shortcutNode("0", shortcut)})});
    added = true;
    return true;
  }
  std::vector<VdfNode> top;
  if (!shortcutsMap(bytes, top, error)) return false;
  const VdfNode& list = top[0];
  // Already listed: the bytes come back untouched, with added still false.
  for (const VdfNode& child : list.children)
    if (targetsLauncher(child, unquoted(shortcut.exe))) {
      out = bytes;
      return true;
    }
  // Starts at the child count and skips names already taken: with children "0", "1" and "3" it
  // tries "3", finds it taken and uses "4".
  size_t index = list.children.size();
  while (vdfFind(list, std::to_string(index))) index++;
  // The new shortcut goes just before the list's end mark; every byte around it stays.
  const size_t endMark = list.end - 1;
  // list.end lies just past the map's own end mark, so the prefix stops before that mark and the
  // suffix keeps it and the file's end mark.
  out = bytes.substr(0, endMark);
  appendVdfNode(out, shortcutNode(std::to_string(index), shortcut));
  out += bytes.substr(endMark);
  added = true;
  return true;
}

bool removeShortcut(const std::string& bytes, const std::string& exePath, std::string& out,
                    std::vector<uint32_t>& removedIds, std::string& error) {
  // Cleared first so that on every return the list reflects only this call.
  removedIds.clear();
  if (bytes.empty()) {
    out = bytes;
    return true;
  }
  std::vector<VdfNode> top;
  if (!shortcutsMap(bytes, top, error)) return false;
  const VdfNode& list = top[0];
  std::string body;
  size_t kept = 0;
  // Each matching shortcut is dropped, not only the first.
  for (const VdfNode& child : list.children) {
    if (targetsLauncher(child, exePath)) {
      const VdfNode* id = vdfFind(child, "appid");
      const VdfNode* exe = vdfFind(child, "Exe");
      const VdfNode* name = vdfFind(child, "AppName");
      // Exe is non-null here because targetsLauncher matched it; without an int32 appid the id is
      // rebuilt from the stored quoted Exe and the name, or the name alone if it is missing.
      removedIds.push_back(id && id->type == kVdfInt32 ? uint32_t(id->number)
                                                       : shortcutAppId(exe->text, name ? name->text : ""));
      continue;
    }
    // Steam numbers its shortcuts from 0; a shortcut moving up gets the next
    // number, its fields untouched.
    const std::string key = std::to_string(kept++);
    // Already under its new number: its bytes are copied whole.
    if (child.key == key) {
      body += bytes.substr(child.begin, child.end - child.begin);
    } else {
      // Otherwise only the header is rebuilt: the type byte, the new key and its NUL, then its
      // fields' bytes. With "0", "1" (the launcher) and "2", the shortcut "2" is written back as
      // "1"; a non-numeric key is renumbered the same way.
      body += char(kVdfMap);
      body += key;
      body += '\0';
      body += bytes.substr(bodyStart(child), child.end - bodyStart(child));
    }
  }
  // Nothing removed: the input is returned as is, so no renumbering happens either.
  if (removedIds.empty()) {
    out = bytes;
    return true;
  }
  // The list's own header, the rebuilt children, then the list's end mark and everything after it.
  out = bytes.substr(0, bodyStart(list)) + body + bytes.substr(list.end - 1);
  return true;
}

// --- accounts ---------------------------------------------------------------------------

std::vector<SteamAccount> steamAccounts(const std::vector<std::string>& steamDirs) {
  // Accounts follow the order of steamDirs, then directory order; a missing or unreadable userdata
  // folder ends that folder's loop with no error.
  std::vector<SteamAccount> accounts;
  for (const std::string& dir : steamDirs) {
    const fs::path userdata = plat::pathFromUtf8(dir) / "userdata";
    std::error_code ec;
    for (fs::directory_iterator it(userdata, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string id = plat::pathToUtf8(it->path().filename());
      std::error_code typeError;
      // Account folders are numbers; "0" is the one Steam uses before anyone signs in.
      if (!it->is_directory(typeError) || id.empty() || id == "0" ||
          id.find_first_not_of("0123456789") != std::string::npos)
        continue;
      // The config folder is not checked here; writeEdit creates it when needed.
      accounts.push_back({id, plat::pathToUtf8(it->path() / "config")});
    }
  }
  return accounts;
}

// --- the operations -------------------------------------------------------------------------

namespace {

// Every refusal names the file it stopped on and why, for the words drawn.
bool stoppedOn(SteamOutcome& out, SteamOutcomeKind kind, std::string file, std::string detail) {
  // Always returns false, so a caller can return its result directly.
  out.kind = kind;
  out.file = std::move(file);
  out.detail = std::move(detail);
  return false;
}

struct AccountEdit {
  std::string path;    // shortcuts.vdf
  std::string before;  // its bytes (empty: no file)
  // Separate from `before`: an existing but empty file has existed true and before empty, and
  // addShortcut treats that as no file.
  bool existed = false;
  std::string after;
  bool changed = false;
  std::vector<uint32_t> removedIds;
};

// Reads every account's file first: one damaged file stops the whole
// operation before anything is written anywhere.
bool readAll(const std::vector<SteamAccount>& accounts, std::vector<AccountEdit>& edits, SteamOutcome& out) {
  for (const SteamAccount& a : accounts) {
    AccountEdit e;
    e.path = plat::joinPath(a.configDir, "shortcuts.vdf");
    e.existed = plat::pathExists(e.path);
    // A missing file is not an error: `before` stays empty.
    if (e.existed && !plat::readWholeFile(e.path, e.before)) {
      return stoppedOn(out, SteamOutcomeKind::Failed, e.path, "cannot read it: " + plat::lastErrorText());
    }
    edits.push_back(std::move(e));
  }
  return true;
}

bool writeEdit(const AccountEdit& e, SteamOutcome& out) {
  std::error_code ec;
  // The folder must exist before the backup and the temporary file can be written.
  fs::create_directories(plat::pathFromUtf8(e.path).parent_path(), ec);
  std::string error, warning;
  const std::string tmp = e.path + ".tmp";
  bool ok = !ec;
  if (!ok) error = "cannot create its folder: " + plat::errorTextFor(static_cast<unsigned long>(ec.value()));
  // The bytes from before the change are saved first, so a failure later still leaves them on
  // disk.
  if (ok && e.existed) ok = plat::writeFileFlushed(e.path + kCopySuffix, e.before, error);
  // The new bytes go to a flushed temporary file that then replaces the real one, so shortcuts.vdf
  // is not left half-written by this code.
  if (ok) ok = plat::writeFileFlushed(tmp, e.after, error) && plat::replaceFileDurably(tmp, e.path, warning);
  if (ok) return true;
  // The temporary file is removed on any failure; a non-empty error takes precedence over the
  // replace warning.
  fs::remove(plat::pathFromUtf8(tmp), ec);
  return stoppedOn(out, SteamOutcomeKind::Failed, e.path, error.empty() ? warning : error);
}

std::string gridDirOf(const SteamAccount& a) { return plat::joinPath(a.configDir, "grid"); }

}  // namespace

// Three passes: read every file, compute every edit, then write. A damaged file stops before any
// write, but a write failure in the last pass leaves the accounts before it already changed, and
// `accounts` counts them.
SteamOutcome addToSteamAccounts(const std::vector<SteamAccount>& accounts, const std::string& exePath) {
  SteamOutcome out;
  if (accounts.empty()) {
    out.kind = SteamOutcomeKind::NoAccount;
    return out;
  }
  std::vector<AccountEdit> edits;
  if (!readAll(accounts, edits, out)) return out;
  for (size_t i = 0; i < edits.size(); i++) {
    const SteamShortcut shortcut = launcherShortcut(exePath, gridDirOf(accounts[i]));
    std::string error;
    if (!addShortcut(edits[i].before, shortcut, edits[i].after, edits[i].changed, error)) {
      stoppedOn(out, SteamOutcomeKind::Damaged, edits[i].path, error);
      return out;
    }
  }
  for (size_t i = 0; i < edits.size(); i++) {
    if (edits[i].changed && !writeEdit(edits[i], out)) return out;
    if (edits[i].changed) out.accounts++;
    const SteamShortcut shortcut = launcherShortcut(exePath, gridDirOf(accounts[i]));
    std::string error;
    // Drawn for every account, changed or not, which is why AlreadyThere still redraws the
    // artwork.
    if (!writeSteamArtwork(gridDirOf(accounts[i]), shortcut.appId, error)) {
      stoppedOn(out, SteamOutcomeKind::Failed, gridDirOf(accounts[i]), error);
      return out;
    }
  }
  out.kind = out.accounts ? SteamOutcomeKind::Added : SteamOutcomeKind::AlreadyThere;
  return out;
}

SteamOutcome removeFromSteamAccounts(const std::vector<SteamAccount>& accounts, const std::string& exePath) {
  SteamOutcome out;
  if (accounts.empty()) {
    out.kind = SteamOutcomeKind::NoAccount;
    return out;
  }
  std::vector<AccountEdit> edits;
  if (!readAll(accounts, edits, out)) return out;
  for (AccountEdit& e : edits) {
    std::string error;
    if (!removeShortcut(e.before, exePath, e.after, e.removedIds, error)) {
      stoppedOn(out, SteamOutcomeKind::Damaged, e.path, error);
      return out;
    }
    // Only accounts that lost a shortcut are written and counted.
    e.changed = !e.removedIds.empty();
  }
  for (size_t i = 0; i < edits.size(); i++) {
    if (!edits[i].changed) continue;
    if (!writeEdit(edits[i], out)) return out;
    out.accounts++;
    // Each removed shortcut's own id is used, so artwork under an id other than the current
    // launcher's is removed too.
    for (uint32_t id : edits[i].removedIds) removeSteamArtwork(gridDirOf(accounts[i]), id);
  }
  out.kind = out.accounts ? SteamOutcomeKind::Removed : SteamOutcomeKind::NotThere;
  return out;
}

namespace {

// A launcherExe set in the App takes precedence over the running program's own path.
std::string launcherPath(const App& app) { return app.launcherExe.empty() ? plat::exePath() : app.launcherExe; }

SteamOutcome refusedOrNone() {
  SteamOutcome out;
  // A running Steam is reported before a missing one; None means neither, so the operation may go
  // ahead.
  if (plat::steamRunning()) out.kind = SteamOutcomeKind::SteamRunning;
  else if (plat::steamFolders().empty()) out.kind = SteamOutcomeKind::NoSteam;
  return out;
}

}  // namespace

bool steamInstalled() { return !plat::steamFolders().empty(); }

SteamOutcome addToSteam(App& app) {
  SteamOutcome out = refusedOrNone();
  if (out.kind == SteamOutcomeKind::None)
    out = addToSteamAccounts(steamAccounts(plat::steamFolders()), launcherPath(app));
  // Kept even when refused, so the App always holds the latest attempt's outcome.
  app.steam.last = out;
  return out;
}

SteamOutcome removeFromSteam(App& app) {
  SteamOutcome out = refusedOrNone();
  if (out.kind == SteamOutcomeKind::None)
    out = removeFromSteamAccounts(steamAccounts(plat::steamFolders()), launcherPath(app));
  app.steam.last = out;
  return out;
}
