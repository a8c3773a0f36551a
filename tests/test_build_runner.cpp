// Whole preparations with the stand-in build pipeline: success, stop and
// resume, a reported failure, a script killed from outside, a missing
// interpreter, the last lines of a script that exits at once, and a flood.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "prep_fixture.h"
#include "prepare/duration.h"
#include "settings/launcher_settings.h"
#include "test_support.h"
#include "ui/words.h"
#include "ui_harness.h"

namespace {

using namespace prep_test;

class BuildRunTest : public ScriptRunFixture {
 protected:
  void SetUp() override {
    ScriptRunFixture::SetUp();
    // When the base fixture skips the test, the rest of the setup must not run.
    if (IsSkipped()) return;
    app.settings.disc = plat::pathToUtf8(discs().right);
    app.stage = Ready;
  }
  // Reads the launcher ini back from disk, so a test checks what was written and not just
  // app.settings in memory.
  LauncherSettings saved() const {
    LauncherSettings s;
    s.load(app.launcherIniPath);
    return s;
  }
  // Step 6 is compile. Requiring percent > 0 means at least one PERCENT line was read, so a stop
  // lands in the middle of the step.
  bool compileRunning() const {
    const BuildStep& compile = app.progress.steps[6];
    return compile.state == StepState::Running && compile.percent > 0;
  }
  // Being a member, this variable is set from the fixture's construction to its destruction, so it
  // covers SetUp and every test body; tests add their own ScopedEnv on top of it.
  ScopedEnv speed{{"VEYRA_BUILD_SPEED", "0.02"}};
};

TEST_F(BuildRunTest, CompleteBuild) {
  // The tab and status start away from their defaults, so the checks below show that startBuild
  // resets them.
  app.currentTab = 2;
  app.status = {StatusKind::Stopped, 0};
  app.startBuild();
  ASSERT_TRUE(app.building);
  EXPECT_EQ(app.stage, Preparing);
  EXPECT_EQ(app.currentTab, 0);
  EXPECT_EQ(app.status.kind, StatusKind::None);
  // buildPending is already on disk while the build runs.
  EXPECT_TRUE(saved().buildPending);
  app.startBuild();  // already running: nothing happens
  double start = app.progress.startTime;
  ASSERT_TRUE(finishBuild(app));
  double end = plat::nowSeconds();

  EXPECT_EQ(app.stage, Ready) << app.progress.errorMessage;
  for (const BuildStep& step : app.progress.steps) EXPECT_EQ(step.state, StepState::Done) << step.key;
  EXPECT_EQ(app.progress.fraction(), 1.0);
  EXPECT_TRUE(app.settings.built);
  EXPECT_FALSE(app.settings.buildPending);
  EXPECT_EQ(app.settings.pendingBuildSeconds, 0);
  EXPECT_GT(app.settings.lastBuildSeconds, 0);
  // The saved time is measured inside the span between start and end, so it cannot exceed it.
  EXPECT_LE(app.settings.lastBuildSeconds, end - start);
  EXPECT_EQ(statusWords(app.status),
            "The game is ready. Prepared in " + formatDuration(app.settings.lastBuildSeconds) + ".");
  EXPECT_EQ(app.status.kind, StatusKind::Ready);
  LauncherSettings file = saved();
  EXPECT_TRUE(file.built);
  EXPECT_FALSE(file.buildPending);
  // The in-memory time keeps fractions and the file rounds them: 12.4 s in memory is saved as 12.
  EXPECT_EQ(file.lastBuildSeconds, std::round(app.settings.lastBuildSeconds));  // saved in whole seconds

  // The game folder holds what the launcher starts, and the commit is reread.
  EXPECT_TRUE(fs::exists(app.gameExe));
  EXPECT_TRUE(fs::exists(app.gameElf));
  EXPECT_EQ(readFile(app.gameIso), readFile(discs().right));
  EXPECT_EQ(app.builtFromCommit, release->commit);
  // Each step leaves a log named after its key.
  for (const BuildStep& step : app.progress.steps)
    EXPECT_TRUE(fs::exists(fs::path(app.buildLogsDir) / (step.key + ".log"))) << step.key;
}

TEST_F(BuildRunTest, StopAtCompileThenResume) {
  double firstRun = 0;
  {
    // This is scoped to the first run only, so the resumed run compiles at normal test speed.
    ScopedEnv slowCompile{{"VEYRA_STEP_SECONDS", "compile=30"}};
    app.startBuild();
    ASSERT_TRUE(pollBuildUntil(app, [&] { return compileRunning(); }));
    ASSERT_TRUE(app.building);
    app.stopBuild();
    firstRun = app.settings.pendingBuildSeconds;
    EXPECT_GT(firstRun, 0);
    EXPECT_TRUE(app.timeBanked);
    EXPECT_EQ(saved().pendingBuildSeconds, std::round(firstRun));
    // Drains the stopped run. The checks below show this does not bank its time a second time.
    ASSERT_TRUE(finishBuild(app));
  }
  // Stopped, never failed, and the time was banked once.
  EXPECT_EQ(app.stage, Ready);
  EXPECT_EQ(statusWords(app.status), "Stopped. Preparing continues from there next time.");
  EXPECT_EQ(app.status.kind, StatusKind::Stopped);
  EXPECT_TRUE(app.settings.buildPending);
  EXPECT_FALSE(app.settings.built);
  EXPECT_EQ(app.settings.pendingBuildSeconds, firstRun);

  app.startBuild();
  ASSERT_TRUE(app.building);
  // A restart keeps the banked seconds until the preparation succeeds.
  EXPECT_EQ(app.settings.pendingBuildSeconds, firstRun);
  double start = app.progress.startTime;
  double lastSeenRunning = start;
  // The predicate never returns true, so polling lasts until the build ends. lastSeenRunning ends
  // as the last poll that still saw it building, which gives a lower bound for the second run.
  ASSERT_TRUE(pollBuildUntil(app, [&] {
    if (app.building) lastSeenRunning = plat::nowSeconds();
    return false;
  }));
  double end = plat::nowSeconds();
  ASSERT_EQ(app.stage, Ready) << app.progress.errorMessage;
  const auto& lines = app.progress.outputLines;
  // On resume, every step before compile is announced as "SKIP key".
  for (const char* key : {"verify", "extract", "configure", "tools", "recompile", "packs"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("SKIP ") + key), lines.end()) << key;
  }
  EXPECT_EQ(app.progress.steps[5].state, StepState::Skipped);
  EXPECT_EQ(app.progress.steps[6].state, StepState::Done);
  // The preparation's time is the sum over both runs.
  EXPECT_GE(app.settings.lastBuildSeconds, firstRun + (lastSeenRunning - start));
  EXPECT_LE(app.settings.lastBuildSeconds, firstRun + (end - start));
  EXPECT_EQ(saved().lastBuildSeconds, std::round(app.settings.lastBuildSeconds));
}

TEST_F(BuildRunTest, ReportedFailure) {
  // The value has the form "step:message", giving the failing step and the text it reports.
  ScopedEnv fail{{"VEYRA_BUILD_FAIL", "compile:No space left on device"}};
  app.startBuild();
  ASSERT_TRUE(finishBuild(app));
  EXPECT_EQ(app.stage, Failed);
  EXPECT_EQ(app.progress.failedStep, "compile");
  EXPECT_EQ(app.progress.errorMessage, "No space left on device");
  EXPECT_EQ(app.progress.steps[6].state, StepState::Failed);
  EXPECT_TRUE(app.settings.buildPending);
  EXPECT_FALSE(app.settings.built);
  // A failed run still banks its seconds toward the next attempt.
  EXPECT_GT(saved().pendingBuildSeconds, 0);

  EXPECT_EQ(app.failedStepLog(), plat::pathToUtf8(fs::path(app.buildLogsDir) / "compile.log"));
  std::string report = app.buildErrorReport();
  EXPECT_NE(report.find("Step: compile\nMessage: No space left on device\n"), std::string::npos);
  EXPECT_NE(report.find("\nERROR compile No space left on device\n\n--- compile.log (last lines) ---\n"),
            std::string::npos);
  std::string log = readFile(app.failedStepLog());
  ASSERT_FALSE(log.empty());
  // The report ends with the failed step's log. The min keeps substr in range if the log were
  // longer than the report.
  EXPECT_EQ(report.substr(report.size() - std::min(log.size(), report.size())), log);
}

TEST_F(BuildRunTest, KilledFromOutside) {
  ScopedEnv slowCompile{{"VEYRA_STEP_SECONDS", "compile=30"}};
  app.startBuild();
  ASSERT_TRUE(pollBuildUntil(app, [&] { return compileRunning(); }));
  // Killing the process directly bypasses stopBuild, so the run ends as a failure and not as
  // Stopped.
  plat::stopProcess(app.build);  // not the user's stop
  ASSERT_TRUE(finishBuild(app));
  EXPECT_EQ(app.stage, Failed);
  EXPECT_EQ(app.progress.failedStep, "compile");
  EXPECT_EQ(buildFailureWords(app.progress), "The build stopped unexpectedly (exit code 1).");
  EXPECT_TRUE(app.settings.buildPending);
  EXPECT_GT(app.settings.pendingBuildSeconds, 0);
}

TEST(BuildRunnerTest, MissingInterpreter) {
  UiGlobalsGuard globals;
  // There is no fixture here: the release is laid out without its interpreter, so starting the
  // script itself fails.
  Release release;
  App app;
  release.layOut(app);
  release.removeInterpreter(app);
  app.stage = Ready;
  uiFrench = false;
  app.startBuild();  // no disc: nothing happens
  EXPECT_EQ(app.stage, Ready);
  EXPECT_FALSE(app.building);

  app.settings.disc = plat::pathToUtf8(release.root / "emberfall.iso");
  app.startBuild();
  EXPECT_FALSE(app.building);
  EXPECT_EQ(app.stage, Failed);
  // A build that cannot start is charged to the first step, verify.
  EXPECT_EQ(app.progress.failedStep, "verify");
  const std::string prefix = "The build could not start: ";
  const std::string words = buildFailureWords(app.progress);
  ASSERT_GT(words.size(), prefix.size());
  EXPECT_EQ(words.substr(0, prefix.size()), prefix);
  // A start failure leaves no launcher.ini behind.
  EXPECT_FALSE(fs::exists(app.launcherIniPath));
  // No earlier verify.log: the report ends with the output header.
  const std::string header = "\n\n--- veyra_build output ---\n";
  std::string report = app.buildErrorReport();
  EXPECT_EQ(report.substr(report.size() - header.size()), header);
}

TEST_F(BuildRunTest, LinesWrittenJustBeforeTheExitAreRead) {
  // A script that floods its output and exits at once: the outcome waits for
  // the last lines, the RESULT among them.
  fs::path script = release->root / "source" / "tools" / "burst.py";
  // This writes 3001 lines in all. Keeping kKeptOutputLines of them, 59 INFO lines from 2941 to
  // 2999 plus RESULT, gives 60.
  writeFile(script, "import sys\nfor i in range(3000): print('INFO line %d' % i)\nprint('RESULT')\nsys.exit(0)\n");
  app.buildScript = plat::pathToUtf8(script);
  app.startBuild();
  ASSERT_TRUE(finishBuild(app));
  ASSERT_EQ(app.progress.outputLines.size(), kKeptOutputLines);
  EXPECT_EQ(app.progress.outputLines.front(), "INFO line 2941");
  EXPECT_EQ(app.progress.outputLines.back(), "RESULT");
  EXPECT_EQ(app.stage, Ready) << app.progress.errorMessage;
}

TEST_F(BuildRunTest, FloodNobodyReadsLosesNoProgressLine) {
  // The frame loop looks away while the script writes far more than the queue
  // holds: chatter is dropped, every progress line and the last 60 lines stay.
  fs::path script = release->root / "source" / "tools" / "flood.py";
  // The script writes 100 PERCENT lines, one every 2000 of its 200000 compile lines, then DONE,
  // RESULT and 59 tail lines.
  writeFile(script,
            "import sys\n"
            "w = sys.stdout.write\n"
            "w('PROGRESS compile\\n')\n"
            "for i in range(200000):\n"
            "    w('cc -c src/file%d.c -o obj/file%d.o -O2 -Wall\\n' % (i, i))\n"
            "    if i % 2000 == 1999: w('PERCENT compile %d\\n' % ((i + 1) // 2000))\n"
            "w('DONE compile ok 3.5\\n')\n"
            "w('RESULT ok\\n')\n"
            "for i in range(59): w('tail %d\\n' % i)\n");
  app.buildScript = plat::pathToUtf8(script);
  app.startBuild();
  ASSERT_TRUE(app.building);
  // Nothing is taken from the queue until the script has exited, so the queue overflows.
  ASSERT_TRUE(waitUntil([&] { return !plat::isRunning(app.build); }, 60));
  plat::waitOutputEnd(app.build, 2000);
  // A nonzero count proves lines were actually dropped.
  EXPECT_GT(plat::droppedLines(app.build), 0u);

  int percentSeen = 0, lastPercent = 0;
  bool ordered = true;
  for (std::string& line : plat::takeLines(app.build)) {
    if (line.rfind("PERCENT compile ", 0) == 0) {
      // 16 is the length of "PERCENT compile ".
      const int p = std::stoi(line.substr(16));
      // Each percent must be the previous one plus 1, so none was lost or reordered.
      ordered = ordered && p == lastPercent + 1;
      lastPercent = p;
      percentSeen++;
    }
    // Each line is fed to the progress as the frame loop would feed it, so the outcome reflects
    // the surviving lines.
    app.progress.feed(std::move(line), plat::nowSeconds());
  }
  EXPECT_EQ(percentSeen, 100);
  EXPECT_TRUE(ordered);
  ASSERT_TRUE(finishBuild(app));
  EXPECT_EQ(app.stage, Ready) << app.progress.errorMessage;
  const BuildStep& compile = app.progress.steps[6];
  EXPECT_EQ(compile.state, StepState::Done);
  // This value comes from the "DONE compile ok 3.5" line.
  EXPECT_EQ(compile.elapsedSeconds, 3.5);
  ASSERT_EQ(app.progress.outputLines.size(), kKeptOutputLines);
  // The kept lines are RESULT plus the 59 tail lines: the last 60 written.
  EXPECT_EQ(app.progress.outputLines[0], "RESULT ok");
  for (size_t i = 1; i < kKeptOutputLines; ++i) EXPECT_EQ(app.progress.outputLines[i], "tail " + std::to_string(i - 1));
}

}  // namespace
