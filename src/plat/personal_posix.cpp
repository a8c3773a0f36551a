// The player's folders on Linux: $HOME, the account from the password
// database, and the XDG user folders (user-dirs.dirs, localised names included).
#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "plat/personal.h"
#include "plat/text.h"

namespace plat {

namespace {

// XDG_DOWNLOAD_DIR="$HOME/Téléchargements" in the user's user-dirs.dirs.
std::string xdgUserDir(const char* key, const char* fallback) {
  const std::string home = homeFolder();
  if (home.empty()) return {};
  std::string config = getEnv("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string prefix = std::string(key) + "=\"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.rfind("$HOME", 0) == 0) value.replace(0, 5, home);
    if (value.empty() || value[0] != '/' || value == home || value == home + "/") return {};  // "no such folder"
    return value;
  }
  return joinPath(home, fallback);
}

}  // namespace

std::string homeFolder() {
  std::string home = getEnv("HOME");
  if (!home.empty()) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string accountName() {
  // The session's name first, as the home folder comes from the session too.
  std::string user = getEnv("USER");
  if (!user.empty()) return user;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "";
}

std::string downloadsFolder() { return xdgUserDir("XDG_DOWNLOAD_DIR", "Downloads"); }
std::string desktopFolder() { return xdgUserDir("XDG_DESKTOP_DIR", "Desktop"); }
// Linux desktops keep documents anywhere; the picker does not offer the folder.
std::string documentsFolder() { return {}; }

}  // namespace plat
