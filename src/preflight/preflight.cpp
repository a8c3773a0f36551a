// The preflight rules over measured facts, and their words.
#include "preflight/preflight.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "plat/machine.h"
#include "plat/text.h"

namespace {

bool lowerStartsWith(const std::string& text, const char* prefix) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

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
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// An OpenGL version kept in one number: major * kGlMinors + minor.
constexpr uint64_t kGlMinors = 100;

bool versionBelow(int major, int minor, int needMajor, int needMinor) {
  return major < needMajor || (major == needMajor && minor < needMinor);
}

}  // namespace

bool looksLikeArchiveFolder(const std::string& part) {
  return lowerStartsWith(part, "temp1_") || lowerStartsWith(part, "7zo") || lowerStartsWith(part, "rar$ex") ||
         lowerEndsWith(part, ".zip") || lowerEndsWith(part, ".7z") || lowerEndsWith(part, ".rar");
}

std::vector<PreflightFinding> runPreflight(const KitNeeds& needs, const MachineFacts& f) {
  std::vector<PreflightFinding> out;
  const uint64_t spaceNeed = (f.buildStarted ? 0 : needs.buildBytes) + (f.gameBuilt ? 0 : needs.gameBytes);
  if (spaceNeed > 0 && f.freeBytes > 0 && f.freeBytes < spaceNeed)
    out.push_back({.id = PreflightId::DiskSpace, .blocks = true, .have = f.freeBytes, .need = spaceNeed});
  if (needs.memoryBytes > 0 && f.memoryBytes > 0 && f.memoryBytes < needs.memoryBytes)
    out.push_back({.id = PreflightId::Memory, .blocks = false, .have = f.memoryBytes, .need = needs.memoryBytes});
  std::string missing;
  for (const std::string& feature : needs.cpuFeatures) {
    // A feature this launcher cannot ask about is not held against the machine.
    const bool known = std::find(f.knownCpuFeatures.begin(), f.knownCpuFeatures.end(), feature) != f.knownCpuFeatures.end();
    const bool has = std::find(f.cpuFeatures.begin(), f.cpuFeatures.end(), feature) != f.cpuFeatures.end();
    if (known && !has) missing += (missing.empty() ? "" : ", ") + feature;
  }
  if (!missing.empty()) out.push_back({.id = PreflightId::CpuFeatures, .blocks = true, .detail = missing});
  int major = 0, minor = 0;
  if (needs.glMajor > 0 && parseGlVersion(f.glVersion, major, minor) &&
      versionBelow(major, minor, needs.glMajor, needs.glMinor))
    out.push_back({.id = PreflightId::GlVersion,
                   .blocks = false,
                   .have = uint64_t(major) * kGlMinors + uint64_t(minor),
                   .need = uint64_t(needs.glMajor) * kGlMinors + uint64_t(needs.glMinor)});
  if (!f.releaseWritable)
    out.push_back({.id = PreflightId::ReleaseNotWritable, .blocks = true, .detail = f.releaseDir});

  bool inArchive = false;
  for (const auto& part : plat::pathFromUtf8(f.releaseDir)) inArchive = inArchive || looksLikeArchiveFolder(plat::pathToUtf8(part));
  if (inArchive || plat::pathInside(f.releaseDir, f.tempFolder))
    out.push_back({.id = PreflightId::TemporaryFolder, .blocks = false, .detail = f.releaseDir});
  for (const std::string& root : f.syncedRoots)
    if (plat::pathInside(f.releaseDir, root)) {
      out.push_back({.id = PreflightId::SyncedFolder, .blocks = false, .detail = root});
      break;
    }
  const size_t length = characters(f.releaseDir);
  if (f.shortPathLimit && needs.longestReleasePath > 0 && length > needs.longestReleasePath)
    out.push_back({.id = PreflightId::PathTooLong, .blocks = true, .have = length, .need = needs.longestReleasePath});
  return out;
}

const char* preflightIdName(PreflightId id) {
  switch (id) {
    case PreflightId::DiskSpace: return "disk-space";
    case PreflightId::Memory: return "memory";
    case PreflightId::CpuFeatures: return "cpu-features";
    case PreflightId::GlVersion: return "gl-version";
    case PreflightId::ReleaseNotWritable: return "release-not-writable";
    case PreflightId::TemporaryFolder: return "temporary-folder";
    case PreflightId::SyncedFolder: return "synced-folder";
    case PreflightId::PathTooLong: return "path-too-long";
  }
  return "";
}

std::string preflightText(const PreflightFinding& f, bool french) {
  auto gb = [](uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(bytes) / 1073741824.0);
    return std::string(text);
  };
  switch (f.id) {
    case PreflightId::DiskSpace:
      return french ? "Pas assez d'espace libre : " + gb(f.have) + " Go libres, " + gb(f.need) +
                          " Go nécessaires. Libérez de la place ou placez le dossier du lanceur sur un autre disque."
                    : "Not enough free space: " + gb(f.have) + " GB free, " + gb(f.need) +
                          " GB needed. Free some space or move the launcher's folder to another drive.";
    case PreflightId::Memory:
      return french ? "Cet ordinateur a " + gb(f.have) + " Go de mémoire, le jeu en demande " + gb(f.need) +
                          ". Fermez les autres programmes pendant la préparation."
                    : "This computer has " + gb(f.have) + " GB of memory, the game asks for " + gb(f.need) +
                          ". Close other programs while it prepares.";
    case PreflightId::CpuFeatures:
      return french ? "Le processeur n'a pas " + f.detail +
                          ", dont le jeu a besoin : il ne pourra pas tourner sur cet ordinateur."
                    : "The processor lacks " + f.detail + ", which the game needs: it cannot run on this computer.";
    case PreflightId::GlVersion: {
      auto version = [](uint64_t v) { return std::to_string(v / kGlMinors) + "." + std::to_string(v % kGlMinors); };
      const std::string have = version(f.have), need = version(f.need);
      return french ? "La carte graphique offre OpenGL " + have + ", le jeu demande " + need +
                          ". Mettez à jour le pilote graphique."
                    : "The graphics card offers OpenGL " + have + ", the game asks for " + need +
                          ". Update the graphics driver.";
    }
    case PreflightId::ReleaseNotWritable:
      return french ? "Impossible d'écrire dans le dossier du lanceur. Déplacez-le dans un dossier à vous, par "
                      "exemple dans Documents."
                    : "The launcher's folder cannot be written to. Move it to a folder you own, for example in "
                      "Documents.";
    case PreflightId::TemporaryFolder:
      return french ? "Le lanceur tourne depuis un dossier temporaire ou l'intérieur d'une archive. Décompressez tout "
                      "le téléchargement dans un dossier à vous et lancez-le de là."
                    : "The launcher runs from a temporary folder or from inside an archive. Unzip the whole download "
                      "to a folder of your own and start it from there.";
    case PreflightId::SyncedFolder:
      return french ? "Le dossier du lanceur est synchronisé dans le nuage (" + f.detail +
                          ") : la préparation y écrit des milliers de fichiers. Placez-le hors de ce dossier."
                    : "The launcher's folder is kept in sync by a cloud service (" + f.detail +
                          "): preparing writes thousands of files there. Move it outside that folder.";
    case PreflightId::PathTooLong:
      return french ? "Le chemin du dossier du lanceur est trop long (" + std::to_string(f.have) +
                          " caractères, au plus " + std::to_string(f.need) +
                          "). Déplacez-le vers un chemin court, comme C:\\Jeux\\Veyra."
                    : "The launcher's folder path is too long (" + std::to_string(f.have) + " characters, at most " +
                          std::to_string(f.need) + "). Move it to a short path, such as C:\\Games\\Veyra.";
  }
  return {};
}
