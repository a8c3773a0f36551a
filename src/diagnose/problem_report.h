// The problem report: one zip a player can send when asked for logs, holding
// the settings, what the launcher knows, the last build's and the game's logs
// and a description of the machine. Nothing is sent anywhere; the player's
// home folder and name are replaced by placeholders in every member.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct App;

// The whole report stays below this; logs are cut to their tails to fit.
constexpr uint64_t kReportLimitBytes = 10 * 1000 * 1000;

struct ReportMember {
  std::string name;            // the path inside the zip, "/" separated
  std::string text;            // already cut and cleaned
  uint64_t originalBytes = 0;  // before cutting
};

// What goes in, read now. `statusJson` is the --status --json line.
std::vector<ReportMember> collectProblemReport(const App& app, const std::string& statusJson);

// The machine: system, processor, memory, graphics, displays, session, locale, free space.
std::string systemDescription(const App& app);

// `text` with every appearance of `home` (as written, with either separator,
// and as JSON escapes it) replaced by "<home>", and `name` by "<user>"; ASCII
// letters compare without case, as Windows paths do. A name of one or two
// characters is replaced only where it stands alone, so "ab" leaves "about" be.
std::string withoutPersonalData(std::string text, const std::string& home, const std::string& name);

// Writes the members into a zip at `path` (replaced whole, never left half
// written); false with the reason.
bool writeReportZip(const std::string& path, const std::vector<ReportMember>& members, std::string& error);

// Where a report is saved: the Downloads folder, else the Desktop, else the user folder.
std::string reportFolder(const App& app);
// "veyra-problem-report-20261213-053512Z.zip" (UTC)
std::string reportFileName();
