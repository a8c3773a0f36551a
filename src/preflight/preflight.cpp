// The preflight rules over measured facts.
#include "preflight/preflight.h"

#include <algorithm>
#include <filesystem>

#include "plat/machine.h"
#include "plat/text.h"

namespace {

// Lowers only the text, so the prefix must be written in lower case: "Temp1_x" matches "temp1_",
// while a prefix with capitals would never match. Text shorter than the prefix is never a match.
bool lowerStartsWith(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// Compares the last bytes of text, lowered, with the suffix, like lowerStartsWith does at the
// front.
bool lowerEndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  return true;
}

// Characters, not bytes: the limit the tools hit counts UTF-16 units, and
// every character outside the first plane is rare enough in a folder name.
size_t characters(const std::string& utf8) {
  size_t n = 0;
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é" (two bytes) counts as
  // one.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

bool versionBelow(int major, int minor, int needMajor, int needMinor) {
  // Example: 3.2 against a need of 3.3 is below; 4.0 against 3.3 is not.
  return major < needMajor || (major == needMajor && minor < needMinor);
}

}  // namespace

bool looksLikeArchiveFolder(const std::string& part) {
  return lowerStartsWith(part, "temp1_") || lowerStartsWith(part, "7zo") || lowerStartsWith(part, "rar$ex") ||
         lowerEndsWith(part, ".zip") || lowerEndsWith(part, ".7z") || lowerEndsWith(part, ".rar");
}

std::vector<PreflightFinding> runPreflight(const KitNeeds& needs, const MachineFacts& f) {
  std::vector<PreflightFinding> out;
  // A build already started needs no build bytes and a built game no game bytes: with buildBytes
  // 10 GB, gameBytes 2 GB, build/ present and no game, the need is 2 GB.
  const uint64_t spaceNeed = (f.buildStarted ? 0 : needs.buildBytes) + (f.gameBuilt ? 0 : needs.gameBytes);
  // A freeBytes of 0 means unknown and gives no finding; too little space blocks the build.
  if (spaceNeed > 0 && f.freeBytes > 0 && f.freeBytes < spaceNeed)
    out.push_back({.id = PreflightId::DiskSpace, .blocks = true, .have = f.freeBytes, .need = spaceNeed});
  // Unknown memory (0) is not held against the machine, and too little only warns.
  if (needs.memoryBytes > 0 && f.memoryBytes > 0 && f.memoryBytes < needs.memoryBytes)
    out.push_back({.id = PreflightId::Memory, .blocks = false, .have = f.memoryBytes, .need = needs.memoryBytes});
  std::string missing;
  for (const std::string& feature : needs.cpuFeatures) {
    // A feature this launcher cannot ask about is not held against the machine.
    const bool known =
        std::find(f.knownCpuFeatures.begin(), f.knownCpuFeatures.end(), feature) != f.knownCpuFeatures.end();
    const bool has = std::find(f.cpuFeatures.begin(), f.cpuFeatures.end(), feature) != f.cpuFeatures.end();
    // Joins every missing feature into one text, such as "avx, avx2", so there is at most one
    // CpuFeatures finding.
    if (known && !has) missing += (missing.empty() ? "" : ", ") + feature;
  }
  if (!missing.empty()) out.push_back({.id = PreflightId::CpuFeatures, .blocks = true, .detail = missing});
  int major = 0, minor = 0;
  // Checked only when the kit asks for a version and the context's text parses. Both sides are
  // encoded as major * kGlMinors + minor, so 4.6 becomes 406.
  if (needs.glMajor > 0 && parseGlVersion(f.glVersion, major, minor) &&
      versionBelow(major, minor, needs.glMajor, needs.glMinor))
    out.push_back({.id = PreflightId::GlVersion,
                   .blocks = false,
                   .have = uint64_t(major) * kGlMinors + uint64_t(minor),
                   .need = uint64_t(needs.glMajor) * kGlMinors + uint64_t(needs.glMinor)});
  if (!f.releaseWritable)
    out.push_back({.id = PreflightId::ReleaseNotWritable, .blocks = true, .detail = f.releaseDir});

  bool inArchive = false;
  // Any single part of the release path that looks like an archive folder is enough to flag it.
  for (const auto& part : plat::pathFromUtf8(f.releaseDir))
    inArchive = inArchive || looksLikeArchiveFolder(plat::pathToUtf8(part));
  if (inArchive || plat::pathInside(f.releaseDir, f.tempFolder))
    out.push_back({.id = PreflightId::TemporaryFolder, .blocks = false, .detail = f.releaseDir});
  // Only the first synced root that holds the release is reported.
  for (const std::string& root : f.syncedRoots)
    if (plat::pathInside(f.releaseDir, root)) {
      out.push_back({.id = PreflightId::SyncedFolder, .blocks = false, .detail = root});
      break;
    }
  const size_t length = characters(f.releaseDir);
  // Only on a machine with the short path limit, and only when the kit gives a longest path; the
  // length counts characters, not bytes.
  if (f.shortPathLimit && needs.longestReleasePath > 0 && length > needs.longestReleasePath)
    out.push_back({.id = PreflightId::PathTooLong, .blocks = true, .have = length, .need = needs.longestReleasePath});
  return out;
}

const char* preflightIdName(PreflightId id) {
  switch (id) {
    case PreflightId::DiskSpace:
      return "disk-space";
    case PreflightId::Memory:
      return "memory";
    case PreflightId::CpuFeatures:
      return "cpu-features";
    case PreflightId::GlVersion:
      return "gl-version";
    case PreflightId::ReleaseNotWritable:
      return "release-not-writable";
    case PreflightId::TemporaryFolder:
      return "temporary-folder";
    case PreflightId::SyncedFolder:
      return "synced-folder";
    case PreflightId::PathTooLong:
      return "path-too-long";
  }
  // Reached only for a value outside the listed ids.
  return "";
}
