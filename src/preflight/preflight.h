// The check before a long build: does this machine and this folder have what
// the kit says the game needs, and is the folder one a build can safely fill.
// The outcome is kept as findings (an id and its facts); the words are made
// where they are shown, in the language of that moment.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "preflight/kit_needs.h"

enum class PreflightId {
  DiskSpace,
  Memory,
  CpuFeatures,
  GlVersion,
  ReleaseNotWritable,
  TemporaryFolder,
  SyncedFolder,
  PathTooLong
};

// An OpenGL version kept in one number: major * kGlMinors + minor.
constexpr uint64_t kGlMinors = 100;

struct PreflightFinding {
  PreflightId id = PreflightId::DiskSpace;
  bool blocks = false;
  // Bytes (disk-space, memory), characters (path-too-long) or OpenGL versions as major * 100 + minor.
  uint64_t have = 0, need = 0;
  std::string detail;  // the missing features, the context's version, the folder concerned
};

// Everything measured, so the rules can be tried on any machine.
struct MachineFacts {
  std::string releaseDir;
  uint64_t freeBytes = 0;     // where build/ and game/ go; 0 when unknown
  bool buildStarted = false;  // build/ exists: a rebuild needs only what changed
  bool gameBuilt = false;
  uint64_t memoryBytes = 0;  // 0 when unknown
  std::vector<std::string> cpuFeatures;
  std::vector<std::string> knownCpuFeatures;  // what the machine can be asked about
  std::string glVersion;                      // the launcher's own context; empty without a window
  bool releaseWritable = true;
  std::string tempFolder;
  std::vector<std::string> syncedRoots;
  bool shortPathLimit = false;
};

std::vector<PreflightFinding> runPreflight(const KitNeeds& needs, const MachineFacts& facts);

// Whether a folder part is where an archive tool or the system unpacks an
// archive it opens ("Temp1_game.zip", "7zO12345", "Rar$EXa1.234"), or is
// itself named like an archive.
bool looksLikeArchiveFolder(const std::string& part);

// "disk-space", …: the id in JSON and in the tests.
const char* preflightIdName(PreflightId id);

// The preflight as the launcher keeps it: measured now and then (free space
// changes while the player tidies up), with the warnings the player dismissed.
struct PreflightState {
  std::vector<PreflightFinding> findings;
  double measuredAt = -1;  // monotonic seconds; -1: never
  std::set<PreflightId> dismissed;
};
