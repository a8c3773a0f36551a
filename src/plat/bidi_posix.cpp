// The bidirectional library on Linux: the system's shared object, opened by
// its soname so a system without it still runs.
#include <dlfcn.h>

#include "plat/bidi_internal.h"

namespace plat {

Log2VisFn loadLog2Vis() {
  void* lib = dlopen("libfribidi.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  // Kept open for the process's life: the entry point is used until it ends.
  return reinterpret_cast<Log2VisFn>(dlsym(lib, "fribidi_log2vis"));
}

}  // namespace plat
