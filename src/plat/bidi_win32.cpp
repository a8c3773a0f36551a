// The bidirectional library on Windows: a DLL shipped beside the launcher,
// loaded from that folder only (never from the current or system folders).
#include <windows.h>

#include "plat/bidi_internal.h"
#include "plat/text.h"
#include "plat/win32_text.h"

namespace plat {

Log2VisFn loadLog2Vis() {
  const std::wstring path = toWide(joinPath(exeDir(), "libfribidi-0.dll"));
  HMODULE lib = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) return nullptr;
  // Kept loaded for the process's life: the entry point is used until it ends.
  return reinterpret_cast<Log2VisFn>(reinterpret_cast<void*>(GetProcAddress(lib, "fribidi_log2vis")));
}

}  // namespace plat
