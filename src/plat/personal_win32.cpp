// The player's folders on Windows: the known folders (moved or localised as
// the player set them) and the account's name.
#include <windows.h>
// The known-folder identifiers are defined here rather than taken from a
// library of GUIDs the build does not otherwise link.
#include <initguid.h>
#include <knownfolders.h>
#include <lmcons.h>
#include <shlobj.h>

#include "plat/personal.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string out;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)) && path) out = fromWide(path);
  CoTaskMemFree(path);
  return out;
}

}  // namespace

std::string homeFolder() {
  const std::string profile = knownFolder(FOLDERID_Profile);
  return profile.empty() ? getEnv("USERPROFILE") : profile;
}

std::string accountName() {
  wchar_t name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (GetUserNameW(name, &size)) return fromWide(name);
  return getEnv("USERNAME");
}

std::string downloadsFolder() { return knownFolder(FOLDERID_Downloads); }
std::string desktopFolder() { return knownFolder(FOLDERID_Desktop); }
std::string documentsFolder() { return knownFolder(FOLDERID_Documents); }

}  // namespace plat
