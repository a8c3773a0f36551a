// What both systems do alike: keep the candidate folders that exist, once.
#include "plat/steam_internal.h"

#include <algorithm>

#include "plat/layout.h"
#include "plat/text.h"

namespace plat {

std::vector<std::string> existingFoldersOnce(const std::vector<std::string>& candidates) {
  std::vector<std::string> found, resolvedSeen;
  for (const std::string& candidate : candidates) {
    std::string resolved;
    if (candidate.empty() || !resolvedPath(candidate, resolved)) continue;
    if (std::find(resolvedSeen.begin(), resolvedSeen.end(), resolved) != resolvedSeen.end()) continue;
    resolvedSeen.push_back(resolved);
    found.push_back(resolved);
  }
  return found;
}

}  // namespace plat
