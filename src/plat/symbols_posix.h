// Libraries the launcher opens at run time rather than links (the desktop's
// bus, the speech service): a system without them still starts the launcher.
#pragma once
#include <dlfcn.h>

namespace plat {

// Points `out` at the library's function `name`; false when it has none.
template <class F>
bool loadSymbol(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace plat
