// What the kit says the game needs, from the "needs" object of
// kit/kit_manifest.json. A field that is missing (or of the wrong type) is
// no requirement:
//
//   "needs": {
//     "buildSpaceGB": 12,          free space for build/ (a first build)
//     "gameSpaceGB": 3,            free space for game/
//     "memoryGB": 8,               installed memory
//     "cpuFeatures": ["avx2"],     processor features (lowercase, as plat::cpuFeatures names them)
//     "openGL": "3.3",             the OpenGL version the game asks for
//     "longestReleasePath": 150    characters of the release folder's path the tools can use,
//   }                              where the system holds them to its short limit
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct KitNeeds {
  uint64_t buildBytes = 0, gameBytes = 0, memoryBytes = 0;
  std::vector<std::string> cpuFeatures;
  int glMajor = 0, glMinor = 0;   // 0.0: none
  size_t longestReleasePath = 0;  // 0: none
};

// Reads the manifest's text; anything unreadable counts as no requirement.
KitNeeds parseKitNeeds(const std::string& json);
KitNeeds readKitNeeds(const std::string& manifestPath);

// "4.6 (Core Profile) Mesa 23.1" or "3.3": the first two numbers; false when there are none.
bool parseGlVersion(const std::string& text, int& major, int& minor);
