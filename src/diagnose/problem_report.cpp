// Gathers the problem report's members, cleans them of the player's home
// folder and name, and writes the zip.
//
//   collectProblemReport   what goes in, with each log cut to its tail
//   systemDescription      the machine, in plain lines
//   withoutPersonalData    the placeholders
//   writeReportZip         the zip, written whole or not at all
#include "diagnose/problem_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/app.h"
#include "app/window.h"
#include "plat/listing.h"
#include "plat/machine.h"
#include "plat/personal.h"
#include "plat/shell.h"
#include "plat/text.h"
#include "saves/zip_archive.h"
#include "update/version.h"

namespace {

// What one log may bring; the whole stays within kReportLimitBytes.
constexpr uint64_t kLogTailBytes = 1000 * 1000;
constexpr size_t kGameFilesKept = 5;

std::string tailOf(const std::string& text, uint64_t limit) {
  if (text.size() <= limit) return text;
  size_t start = text.size() - limit;
  const size_t line = text.find('\n', start);
  if (line != std::string::npos && line + 1 < text.size()) start = line + 1;  // begin with a whole line
  return "[the first " + std::to_string(start) + " bytes are left out]\n" + text.substr(start);
}

void addFile(std::vector<ReportMember>& out, const std::string& path, const std::string& name, uint64_t limit) {
  std::string text;
  if (!plat::readWholeFile(path, text)) return;
  out.push_back({name, tailOf(text, limit), text.size()});
}

// The newest `count` files of a folder with this ending.
std::vector<plat::FileEntry> newest(const std::string& folder, const std::string& suffix, size_t count) {
  std::vector<plat::FileEntry> files = plat::listFiles(folder, suffix);
  std::sort(files.begin(), files.end(),
            [](const plat::FileEntry& a, const plat::FileEntry& b) { return a.lastWriteTime > b.lastWriteTime; });
  if (files.size() > count) files.resize(count);
  return files;
}

std::string baseName(const std::string& path) { return plat::pathToUtf8(plat::pathFromUtf8(path).filename()); }

std::string gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1073741824.0);
  return text;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool wordChar(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

// Replaces every match of `needle` (ASCII letters without case); with
// `alone`, only where no letter or digit touches it.
void replaceAll(std::string& text, const std::string& needle, const std::string& with, bool alone) {
  if (needle.empty()) return;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool match = i + needle.size() <= text.size();
    for (size_t k = 0; match && k < needle.size(); ++k) match = lowerAscii(text[i + k]) == lowerAscii(needle[k]);
    if (match && alone) {
      const bool before = i > 0 && wordChar(static_cast<unsigned char>(text[i - 1]));
      const size_t end = i + needle.size();
      const bool after = end < text.size() && wordChar(static_cast<unsigned char>(text[end]));
      match = !before && !after;
    }
    if (match) {
      out += with;
      i += needle.size();
    } else {
      out += text[i++];
    }
  }
  text.swap(out);
}

}  // namespace

std::string withoutPersonalData(std::string text, const std::string& home, const std::string& name) {
  std::string trimmed = home;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  if (trimmed.size() > 1) {
    std::string forward = trimmed, backward = trimmed, escaped;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    std::replace(backward.begin(), backward.end(), '/', '\\');
    for (char c : backward) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    // The longest first, so that a shorter form never leaves part of a longer one behind.
    for (const std::string* form : {&escaped, &backward, &forward}) replaceAll(text, *form, "<home>", false);
  }
  if (!name.empty()) replaceAll(text, name, "<user>", name.size() < 3);
  return text;
}

std::string systemDescription(const App& app) {
  std::string out;
  auto line = [&](const char* label, const std::string& value) { out += std::string(label) + ": " + value + "\n"; };
  line("Launcher", std::string(launcherVersion) + " (" + sourceCommit + ")");
  line("System", plat::osDescription());
  std::string features;
  for (const std::string& f : plat::cpuFeatures()) features += (features.empty() ? "" : " ") + f;
  line("Processor", plat::cpuName() + ", " + std::to_string(plat::cpuCores()) + " threads");
  line("Processor features", features);
  line("Memory", gigabytes(plat::systemMemoryBytes()));
  const GlIdentity gl = glIdentity();
  line("Graphics", gl.version.empty() ? "(no window: not asked)" : gl.vendor + ", " + gl.renderer);
  line("OpenGL", gl.version.empty() ? "(no window: not asked)" : gl.version);
  const std::vector<std::string> displays = displayDescriptions();
  if (displays.empty()) line("Displays", "(no window: not asked)");
  for (const std::string& d : displays) line("Display", d);
  line("Session", plat::sessionType());
  line("Locale", plat::localeName());
  line("Free space (release folder)", gigabytes(plat::freeDiskBytes(app.releaseDir)));
  line("Free space (user folder)", gigabytes(plat::freeDiskBytes(app.userDir)));
  return out;
}

std::vector<ReportMember> collectProblemReport(const App& app, const std::string& statusJson) {
  std::vector<ReportMember> out;
  addFile(out, app.launcherIniPath, "launcher.ini", kLogTailBytes);
  addFile(out, app.videoIniPath, "video.ini", kLogTailBytes);
  out.push_back({"status.json", statusJson, statusJson.size()});
  out.push_back({"system.txt", systemDescription(app), 0});
  if (!app.progress.failedStep.empty() || app.stage == Failed) {
    const std::string report = app.buildErrorReport();
    out.push_back({"build/error-report.txt", report, report.size()});
  } else {
    // A failure seen by an earlier run of the launcher.
    addFile(out, app.keptErrorReportPath(), "build/error-report.txt", kLogTailBytes);
  }
  for (const plat::FileEntry& log : newest(app.buildLogsDir, ".log", 16))
    addFile(out, log.path, "build/logs/" + baseName(log.path), kLogTailBytes);
  for (const plat::FileEntry& log : newest(app.logsDir, "", kGameFilesKept))
    addFile(out, log.path, "game/logs/" + baseName(log.path), kLogTailBytes);
  for (const plat::FileEntry& crash : newest(app.crashesDir, ".txt", kGameFilesKept))
    addFile(out, crash.path, "game/crashes/" + baseName(crash.path), kLogTailBytes);

  // Within the limit: the largest members give way first, down to their tails.
  uint64_t total = 0;
  for (const ReportMember& m : out) total += m.text.size();
  while (total > kReportLimitBytes) {
    auto largest = std::max_element(out.begin(), out.end(), [](const ReportMember& a, const ReportMember& b) {
      return a.text.size() < b.text.size();
    });
    const uint64_t over = total - kReportLimitBytes, size = largest->text.size();
    const std::string cut = tailOf(largest->text, size > over + 4096 ? size - over - 4096 : 0);
    total = total - size + cut.size();
    if (cut.size() >= size) break;  // nothing more to take
    largest->text = cut;
  }
  const std::string home = plat::homeFolder(), name = plat::accountName();
  for (ReportMember& m : out) m.text = withoutPersonalData(std::move(m.text), home, name);
  return out;
}

bool writeReportZip(const std::string& path, const std::vector<ReportMember>& members, std::string& error) {
  std::vector<ZipEntry> entries;
  entries.reserve(members.size());
  for (const ReportMember& m : members) entries.push_back({m.name, m.text});
  return writeZip(path, entries, error);
}

std::string reportFolder(const App& app) {
  for (const std::string& folder : {plat::downloadsFolder(), plat::desktopFolder()})
    if (!folder.empty() && std::filesystem::is_directory(plat::pathFromUtf8(folder))) return folder;
  return app.userDir;
}

std::string reportFileName() {
  // In UTC: the name only has to sort and not clash, and gmtime is the same everywhere.
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  char text[64] = "veyra-problem-report.zip";
  if (utc) std::strftime(text, sizeof text, "veyra-problem-report-%Y%m%d-%H%M%SZ.zip", utc);
  return text;
}
