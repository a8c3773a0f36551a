// POSIX: SDL reads gamepads through the kernel's devices, with no library to hold.
#include "plat/input_library.h"

namespace plat {

void holdGamepadLibrary() {}

}  // namespace plat
