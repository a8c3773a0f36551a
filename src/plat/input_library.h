// The system's gamepad library, which SDL loads when its gamepad support
// starts and unloads again when it quits.
#pragma once

namespace plat {

// Loads the gamepad library SDL will use and keeps it for the process's life,
// so SDL quitting never unloads it. Called before SDL starts; nothing to do
// where SDL reads gamepads without a system library of its own.
void holdGamepadLibrary();

}  // namespace plat
