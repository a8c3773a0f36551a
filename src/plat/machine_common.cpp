// What both backends ask alike: SDL knows the memory and the processor on
// every system, and path parts compare by the system's rule.
#include <SDL3/SDL_cpuinfo.h>

#include <filesystem>

#include "plat/layout.h"
#include "plat/machine.h"
#include "plat/text.h"

namespace plat {

uint64_t systemMemoryBytes() {
  const int mib = SDL_GetSystemRAM();
  return mib > 0 ? uint64_t(mib) * 1024 * 1024 : 0;
}

namespace {

struct Feature {
  const char* name;
  bool (*has)();
};
const Feature kFeatures[] = {
    {"sse2", SDL_HasSSE2}, {"sse3", SDL_HasSSE3}, {"sse4.1", SDL_HasSSE41},    {"sse4.2", SDL_HasSSE42},
    {"avx", SDL_HasAVX},   {"avx2", SDL_HasAVX2}, {"avx512f", SDL_HasAVX512F}, {"neon", SDL_HasNEON},
};

}  // namespace

std::vector<std::string> cpuFeatures() {
  std::vector<std::string> out;
  for (const Feature& f : kFeatures)
    if (f.has()) out.emplace_back(f.name);
  return out;
}

const std::vector<std::string>& knownCpuFeatures() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Feature& f : kFeatures) out.emplace_back(f.name);
    return out;
  }();
  return names;
}

int cpuCores() { return SDL_GetNumLogicalCPUCores(); }

bool pathInside(const std::string& path, const std::string& root) {
  if (path.empty() || root.empty()) return false;
  const std::filesystem::path p = pathFromUtf8(path).lexically_normal();
  const std::filesystem::path r = pathFromUtf8(root).lexically_normal();
  auto pi = p.begin();
  for (const std::filesystem::path& rootPart : r) {
    const std::string part = pathToUtf8(rootPart);
    if (part.empty()) continue;  // the empty last part of a root given with a trailing separator
    if (pi == p.end() || !samePathPart(pathToUtf8(*pi), part)) return false;
    ++pi;
  }
  return true;
}

}  // namespace plat
