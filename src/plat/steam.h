// Where Steam lives on this computer and whether it runs: the launcher adds
// itself to Steam's library by editing Steam's own files, which Steam
// rewrites from memory when it exits.
#pragma once
#include <string>
#include <vector>

namespace plat {

// The folders Steam may be installed in on this system, those that exist,
// each once (links resolved): on Linux ~/.steam/steam, the XDG data folder's
// Steam (~/.local/share/Steam) and the Flatpak's; on Windows the folder the
// registry names (HKCU\Software\Valve\Steam, SteamPath) and the one under
// Program Files (x86).
std::vector<std::string> steamFolders();

// Whether a Steam client process runs for any user, told by its program
// name: "steam" on Linux (Flatpak included), "steam.exe" on Windows.
bool steamRunning();

}  // namespace plat
