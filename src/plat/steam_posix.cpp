// Steam on Linux: its folders under the home folder, and its process found
// through /proc by the name the kernel keeps for it.
#include <dirent.h>

#include <cstdio>
#include <string>

#include "plat/layout.h"
#include "plat/steam.h"
#include "plat/steam_internal.h"
#include "plat/text.h"

namespace plat {

std::vector<std::string> steamFolders() {
  const std::string home = getEnv("HOME");
  std::vector<std::string> candidates;
  if (!home.empty()) candidates.push_back(home + "/.steam/steam");
  const std::string data = userDataHome();
  if (!data.empty()) candidates.push_back(data + "/Steam");
  if (!home.empty()) {
    candidates.push_back(home + "/.local/share/Steam");
    candidates.push_back(home + "/.var/app/com.valvesoftware.Steam/.local/share/Steam");
  }
  return existingFoldersOnce(candidates);
}

bool steamRunning() {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool running = false;
  while (const dirent* entry = readdir(proc)) {
    const char* name = entry->d_name;
    if (name[0] < '0' || name[0] > '9') continue;
    FILE* f = std::fopen((std::string("/proc/") + name + "/comm").c_str(), "r");
    if (!f) continue;  // gone meanwhile
    char comm[64] = "";
    const bool got = std::fgets(comm, sizeof comm, f) != nullptr;
    std::fclose(f);
    if (got && std::string(comm) == "steam\n") {
      running = true;
      break;
    }
  }
  closedir(proc);
  return running;
}

}  // namespace plat
