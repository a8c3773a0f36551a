// Windows: XInput, held from before SDL loads it.
//
// Why: Wine's XInput stops its device thread on unload by having the thread
// signal an event and return, and the loader may unmap the library between
// the two. The thread then runs into unmapped code: a page fault just after
// SDL_Quit, while the launcher still has work to do (a launcher closing for
// a repair's restart was ended by the crash handler, or never ended). With a
// reference of our own SDL's FreeLibrary never unloads it, and at the
// process's end the library is not told to stop that thread.
#include <windows.h>

#include <initializer_list>

#include "plat/input_library.h"

namespace plat {

void holdGamepadLibrary() {
  // SDL's own order of preference, so the one held is the one SDL takes; from
  // the system folder only, never a copy beside the launcher.
  for (const wchar_t* name : {L"XInput1_4.dll", L"XInput1_3.dll", L"XInput9_1_0.dll"})
    if (LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
}

}  // namespace plat
