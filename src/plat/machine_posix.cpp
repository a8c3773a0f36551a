// The machine on Linux: /proc for the processor's name, the environment for
// the temporary folder, the session and the locale, uname for the system.
#include <sys/utsname.h>

#include <fstream>

#include "plat/machine.h"
#include "plat/text.h"

namespace plat {

std::string cpuName() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("model name", 0) != 0) continue;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) return trimSystemMessage(line.substr(colon + 1));
  }
  return {};
}

std::string tempFolder() {
  const std::string tmp = getEnv("TMPDIR");
  return !tmp.empty() && tmp[0] == '/' ? tmp : "/tmp";
}

std::vector<std::string> syncedFolderRoots() {
  const std::string home = getEnv("HOME");
  if (home.empty()) return {};
  // The folder names the common sync clients create in the home folder.
  std::vector<std::string> roots;
  for (const char* name : {"Dropbox", "OneDrive", "Google Drive", "pCloudDrive", "MEGA", "Nextcloud"})
    roots.push_back(joinPath(home, name));
  return roots;
}

bool shortPathLimit() { return false; }

std::string osDescription() {
  struct utsname u {};
  if (uname(&u) != 0) return "Linux";
  std::string text = std::string(u.sysname) + " " + u.release + " " + u.machine;
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
    std::string name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    text += " (" + name + ")";
  }
  return text;
}

std::string sessionType() {
  // Steam's Game Mode runs games under its own compositor, which says so.
  if (!getEnv("GAMESCOPE_WAYLAND_DISPLAY").empty() || getEnv("XDG_CURRENT_DESKTOP") == "gamescope") return "Game Mode";
  const std::string type = getEnv("XDG_SESSION_TYPE");
  if (type == "wayland" || !getEnv("WAYLAND_DISPLAY").empty()) return "Wayland";
  if (type == "x11" || !getEnv("DISPLAY").empty()) return "X11";
  return type.empty() ? "none" : type;
}

std::string localeName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = getEnv(name);
    if (!value.empty()) return value;
  }
  return "C";
}

}  // namespace plat
