// Steam on Windows: the folder its installer records in the registry, the
// default one, and its process found in the system's process list.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <string>

#include "plat/steam.h"
#include "plat/steam_internal.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

std::string registrySteamPath() {
  wchar_t value[MAX_PATH * 2] = L"";
  DWORD size = sizeof value - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS)
    return {};
  std::wstring path(value);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';  // Steam writes it with forward slashes
  return fromWide(path);
}

}  // namespace

std::vector<std::string> steamFolders() {
  std::vector<std::string> candidates{registrySteamPath()};
  const std::string programs = getEnv("ProgramFiles(x86)");
  if (!programs.empty()) candidates.push_back(programs + "\\Steam");
  return existingFoldersOnce(candidates);
}

bool steamRunning() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool running = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry))
    running = CompareStringOrdinal(entry.szExeFile, -1, L"steam.exe", -1, TRUE) == CSTR_EQUAL;
  CloseHandle(snapshot);
  return running;
}

}  // namespace plat
