// The problem report: the placeholders for the player's home folder and name,
// and a whole report whose every member is free of them, within its limit.
#include <gtest/gtest.h>

#include <set>

#include "app/headless.h"
#include "diagnose/problem_report.h"
#include "plat/personal.h"
#include "prep_fixture.h"
#include "saves/zip_archive.h"

namespace {

using namespace prep_test;

// A home match ignores case, slash direction and a trailing separator, and also matches the
// doubled backslashes of JSON text. The name is replaced only as a whole word: "al" and "al."
// change, but "also" and "alt" do not.
TEST(ProblemReport, PlaceholdersForHomeAndName) {
  struct Case {
    const char* text;
    const char* home;
    const char* name;
    // The whole text after replacement. The fourth case shows the home replaced before the name,
    // giving <home>/x and not a path containing <user>.
    const char* expect;
  };
  // clang-format off
  const Case cases[] = {
      {"log at /home/łukasz/.local/share/Morvane/logs", "/home/łukasz", "łukasz", "log at <home>/.local/share/Morvane/logs"},
      {"C:\\Users\\Ana Lee\\AppData and c:\\users\\ana lee\\x", "C:\\Users\\Ana Lee", "Ana Lee", "<home>\\AppData and <home>\\x"},
      {"{\"userDir\":\"C:\\\\Users\\\\Ana Lee\\\\AppData\"}", "C:\\Users\\Ana Lee\\", "Ana Lee", "{\"userDir\":\"<home>\\\\AppData\"}"},
      {"C:/Users/Ana Lee/x, signed Ana Lee", "C:\\Users\\Ana Lee", "Ana Lee", "<home>/x, signed <user>"},
      {"a short name: al, also, alt, al.", "/home/al", "al", "a short name: <user>, also, alt, <user>."},
      {"nothing personal", "", "", "nothing personal"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(withoutPersonalData(c.text, c.home, c.name), c.expect) << c.text;
}

// A home folder with a name outside ASCII, in the launcher's paths, the logs
// and the status: no byte of it, nor of the name, in any member of the zip.
TEST(ProblemReport, NoHomeOrNameInAnyMember) {
  Release release;
  // The home folder lies under the temporary release root with a non-ASCII name, so every path
  // derived from it carries multi-byte UTF-8.
  const fs::path home = release.root / "home" / "Łukasz Müller";
  const std::string homeText = plat::pathToUtf8(home), name = "Łukasz Müller";
  // HOME and USER are saved here and put back once the zip is written.
  const std::string oldHome = plat::getEnv("HOME"), oldUser = plat::getEnv("USER");
  plat::setEnv("HOME", homeText);
  plat::setEnv("USER", name);
  // The report can only be expected to strip this home if homeFolder follows HOME. If it does not,
  // the test is skipped after the environment is restored.
  const bool homeFromEnvironment = plat::homeFolder() == homeText;
  App app;
  // RA2V_USER_DIR points the user folder into the fake home only while resolveLayout runs.
  plat::setEnv("RA2V_USER_DIR", plat::pathToUtf8(home / "Morvane"));
  app.resolveLayout(plat::pathToUtf8(release.root));
  plat::setEnv("RA2V_USER_DIR", "");
  writeFile(plat::pathFromUtf8(app.launcherIniPath), "[launcher]\ndisc = " + homeText + "/Jeux/emberfall.iso\n");
  writeFile(plat::pathFromUtf8(app.buildLogsDir) / "compile.log",
            std::string(3 * 1000 * 1000, 'x') + "\nError in " + homeText + "/x.cpp by " + name + "\n");
  // Seven game logs of 2,500,000 bytes each make 17.5 MB. The report is expected to carry 5 of
  // them and still fit its limit.
  for (int i = 0; i < 7; ++i)
    writeFile(plat::pathFromUtf8(app.logsDir) / ("game-" + std::to_string(i) + ".log"),
              std::string(2500000, 'l') + "\n");
  writeFile(plat::pathFromUtf8(app.crashesDir) / "crash-1.txt", "crashed in " + homeText + "\n");
  app.progress.failedStep = "compile";
  app.progress.errorMessage = "cannot open " + homeText + "/Jeux/emberfall.iso";

  const std::vector<ReportMember> members = collectProblemReport(app, statusJsonLine(app));
  const std::string zipPath = plat::pathToUtf8(release.root / "report.zip");
  std::string error;
  ASSERT_TRUE(writeReportZip(zipPath, members, error)) << error;
  // The environment is restored before the possible skip, so a skipped run leaves HOME and USER as
  // they were.
  plat::setEnv("HOME", oldHome);
  plat::setEnv("USER", oldUser);
  if (!homeFromEnvironment) GTEST_SKIP() << "this system names the home folder by itself, not by HOME";

  std::vector<ZipEntry> entries;
  ASSERT_TRUE(readZip(zipPath, entries, error)) << error;
  std::set<std::string> names;
  uint64_t total = 0;
  for (const ZipEntry& e : entries) {
    names.insert(e.name);
    total += e.bytes.size();
    // Each half of the name is checked as well as the whole, so a member keeping only one half
    // also fails.
    for (const std::string& personal : {homeText, name, std::string("Łukasz"), std::string("Müller")})
      EXPECT_EQ(e.bytes.find(personal), std::string::npos) << e.name << " holds " << personal;
  }
  for (const char* expected : {"launcher.ini", "status.json", "system.txt", "build/error-report.txt",
                               "build/logs/compile.log", "game/crashes/crash-1.txt"})
    EXPECT_TRUE(names.count(expected)) << expected;
  size_t gameLogs = 0;
  // rfind from position 0 matches only at the start, so this counts names beginning with
  // game/logs/.
  for (const std::string& n : names) gameLogs += n.rfind("game/logs/", 0) == 0;
  EXPECT_EQ(gameLogs, 5u);
  // Both the unpacked total of all members and the zip file's own size must stay within
  // kReportLimitBytes.
  EXPECT_LE(total, kReportLimitBytes);
  EXPECT_LE(fs::file_size(plat::pathFromUtf8(zipPath)), kReportLimitBytes);
}

}  // namespace
