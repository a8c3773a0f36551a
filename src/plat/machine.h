// What the launcher asks about the machine it runs on before a long build and
// for a problem report: memory, processor features, the temporary folder, the
// folders a cloud service keeps in sync, and the system's own description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Installed memory in bytes; 0 when it cannot be read.
uint64_t systemMemoryBytes();
// The processor's features, by lowercase name ("sse4.1", "avx2", "neon", …):
// only those the processor has.
std::vector<std::string> cpuFeatures();
// Every name cpuFeatures() can give, for a kit that asks for one it cannot know.
const std::vector<std::string>& knownCpuFeatures();
// Processor model and core count as the system names them; empty when unknown.
std::string cpuName();
int cpuCores();

// The user's temporary folder (UTF-8, absolute); empty when unknown.
std::string tempFolder();
// Folders a cloud service keeps in sync for this user (OneDrive and the like),
// whether or not they exist; the caller compares a path with them.
std::vector<std::string> syncedFolderRoots();
// Whether the build tools are held to the system's short path limit: the
// kit's longest-release-path figure applies only then.
bool shortPathLimit();

// The system's name and version ("Windows 10.0.19045", "Linux 6.1.0 …"), the
// session type ("X11", "Wayland", "Game Mode", "Windows") and the locale.
std::string osDescription();
std::string sessionType();
std::string localeName();

// Whether `path` is `root` or lies inside it, comparing whole path parts as
// the system does (case-insensitive on Windows). Both are UTF-8.
bool pathInside(const std::string& path, const std::string& root);

}  // namespace plat
