// The release folder's lock through a named mutex.
#include <windows.h>

#include <cwctype>
#include <string>

#include "plat/instance_lock.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

namespace {

// The mutex name: the folder's full path, case folded (the file system
// folds it too), hashed to fit a kernel object name.
std::wstring mutexName(const std::string& releaseDir) {
  std::wstring path = toWide(releaseDir);
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n > 0 && n < full.size()) path.assign(full.data(), n);
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (wchar_t c : path) {
    const wchar_t folded = c == L'/' ? L'\\' : wchar_t(std::towlower(wint_t(c)));
    hash = (hash ^ uint64_t(folded)) * 1099511628211ull;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\VeyraLauncher-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

bool tryInstanceLock(const std::string& releaseDir, InstanceLock& lock, bool& busy, std::string& error) {
  busy = false;
  // Not inheritable: a build or game started later does not hold it.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName(releaseDir).c_str());
  if (!mutex) {
    error = "cannot lock " + releaseDir + ": " + lastErrorText();
    return false;
  }
  const DWORD waited = WaitForSingleObject(mutex, 0);
  // An abandoned mutex was held by a process that ended: it is ours now.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(mutex);
    busy = waited == WAIT_TIMEOUT;
    error = "cannot lock " + releaseDir + (busy ? std::string(": another launcher holds it") : ": " + lastErrorText());
    return false;
  }
  lock.handle = reinterpret_cast<intptr_t>(mutex);
  return true;
}

void allowForegroundHandOver() { AllowSetForegroundWindow(ASFW_ANY); }

void releaseInstanceLock(InstanceLock& lock) {
  if (lock.handle == -1) return;
  HANDLE mutex = reinterpret_cast<HANDLE>(lock.handle);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  lock.handle = -1;
}

}  // namespace plat
