// Shared by the two backends of plat/steam.h.
#pragma once
#include <string>
#include <vector>

namespace plat {

// The candidates that exist, resolved, without repeats, in the order given.
std::vector<std::string> existingFoldersOnce(const std::vector<std::string>& candidates);

}  // namespace plat
