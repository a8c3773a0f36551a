// The machine on Windows: the registry for the processor's name and the
// system's build, GetTempPathW, and the variables OneDrive sets for its folders.
#include <windows.h>

#include "plat/machine.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

std::string registryText(HKEY root, const wchar_t* key, const wchar_t* value) {
  wchar_t buffer[512] = {};
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return {};
  return fromWide(buffer);
}

}  // namespace

std::string cpuName() {
  return trimSystemMessage(
      registryText(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString"));
}

std::string tempFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH + 1) return {};
  return fromWide(std::wstring_view(buffer, n));
}

std::vector<std::string> syncedFolderRoots() {
  std::vector<std::string> roots;
  // OneDrive names its folders in these variables, for personal and work accounts.
  for (const char* name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    const std::string value = getEnv(name);
    if (!value.empty()) roots.push_back(value);
  }
  const std::string home = getEnv("USERPROFILE");
  if (!home.empty())
    for (const char* name : {"OneDrive", "Dropbox", "Google Drive", "iCloudDrive", "pCloudDrive", "MEGA"})
      roots.push_back(joinPath(home, name));
  return roots;
}

bool shortPathLimit() { return true; }

std::string osDescription() {
  const wchar_t* key = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
  std::string product = registryText(HKEY_LOCAL_MACHINE, key, L"ProductName");
  const std::string build = registryText(HKEY_LOCAL_MACHINE, key, L"CurrentBuild");
  const std::string display = registryText(HKEY_LOCAL_MACHINE, key, L"DisplayVersion");
  if (product.empty()) product = "Windows";
  std::string text = product;
  if (!display.empty()) text += " " + display;
  if (!build.empty()) text += " (build " + build + ")";
  // Wine answers with a Windows version of its own choosing and says so here.
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) text += " under Wine";
  return text;
}

std::string sessionType() { return "Windows"; }

std::string localeName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) return {};
  return fromWide(name);
}

}  // namespace plat
