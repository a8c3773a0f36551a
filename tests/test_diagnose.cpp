// Likely causes of a failure: the signature table against real texts, the
// search order, and the cause reaching a failed build's report and a rejected
// disc; the stall watch, pure and with a stand-in step that falls silent.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "diagnose/failure_cause.h"
#include "plat/layout.h"
#include "prep_fixture.h"
#include "prepare/stall.h"
#include "test_support.h"
#include "ui/diagnose_views.h"
#include "ui/views.h"
#include "ui/words.h"
#include "ui_harness.h"

namespace {

using namespace prep_test;
using C = FailureCause;

// Whole lines as each system prints them, with where the wording comes from.
struct RealText {
  // The whole line, fed to the search once as the step's message and once buried in a log.
  const char* text;
  // The cause the signature table must find in the line; None marks words that must match nothing.
  C cause;
  // Where the wording comes from; this test uses it only in the failure trace, never in matching.
  const char* source;
};
// clang-format off
const RealText kRealTexts[] = {
    {"OSError: [Errno 28] No space left on device: 'build/packs/t042.pak'", C::DiskFull, "Python on Linux (glibc ENOSPC)"},
    {"cc1plus: fatal error: error writing to /tmp/ccQ2x.s: No space left on device", C::DiskFull, "GCC"},
    {"OSError: [WinError 112] There is not enough space on the disk", C::DiskFull, "Python on Windows"},
    {"OSError: [Errno 122] Disk quota exceeded: 'build/x.o'", C::DiskFull, "Python on Linux (glibc EDQUOT)"},
    {"PermissionError: [WinError 32] The process cannot access the file because it is being used by another process: 'game\\\\veyra.exe'", C::FileLocked, "Python on Windows"},
    {"OSError: [WinError 225] Operation did not complete successfully because the file contains a virus or potentially unwanted software", C::FileLocked, "Python on Windows (antivirus)"},
    {"OSError: [Errno 26] Text file busy: 'game/veyra'", C::FileLocked, "Python on Linux (glibc ETXTBSY)"},
    {"MemoryError", C::OutOfMemory, "Python"},
    {"OSError: [Errno 12] Cannot allocate memory", C::OutOfMemory, "Python on Linux (glibc ENOMEM)"},
    {"terminate called after throwing an instance of 'std::bad_alloc'", C::OutOfMemory, "libstdc++"},
    {"cc1plus: out of memory allocating 65536 bytes after a total of 1811939328 bytes", C::OutOfMemory, "GCC"},
    {"g++: fatal error: Killed signal terminated program cc1plus", C::OutOfMemory, "GCC driver"},
    {"subprocess.CalledProcessError: Command '['ninja']' died with <Signals.SIGKILL: 9>.", C::OutOfMemory, "Python subprocess"},
    {"x.cpp(12): fatal error C1060: compiler is out of heap space", C::OutOfMemory, "MSVC"},
    {"OSError: [WinError 1455] The paging file is too small for this operation to complete", C::OutOfMemory, "Python on Windows"},
    {"OSError: [Errno 5] Input/output error: '/media/disc.iso'", C::DiscUnreadable, "Python on Linux (glibc EIO)"},
    {"OSError: [WinError 23] Data error (cyclic redundancy check)", C::DiscUnreadable, "Python on Windows"},
    {"OSError: [Errno 36] File name too long: 'build/a/b'", C::PathTooLong, "Python on Linux (glibc ENAMETOOLONG)"},
    {"OSError: [WinError 206] The filename or extension is too long", C::PathTooLong, "Python on Windows"},
    {"OSError: [WinError 123] The filename, directory name, or volume label syntax is incorrect: 'C:\\\\x'", C::PathTooLong, "Python on Windows"},
    {"/usr/bin/python3: can't open file '/r/source/tools/veyra_build.py': [Errno 2] No such file or directory", C::KitFileMissing, "Python"},
    {"ModuleNotFoundError: No module named 'veyra_packs'", C::KitFileMissing, "Python"},
    {"main.cpp:3:10: fatal error: recomp.h: No such file or directory", C::KitFileMissing, "GCC"},
    {"main.cpp:3:10: fatal error: 'recomp.h' file not found", C::KitFileMissing, "Clang"},
    {"main.cpp(3): fatal error C1083: Cannot open include file: 'recomp.h': No such file or directory", C::KitFileMissing, "MSVC"},
    {"/usr/bin/ld: cannot find -lrecomp: No such file or directory", C::KitFileMissing, "GNU ld"},
    {"'ninja' is not recognized as an internal or external command,", C::KitFileMissing, "cmd.exe"},
    {"PermissionError: [Errno 13] Permission denied: 'build/config.json'", C::Permission, "Python on Linux (glibc EACCES)"},
    {"PermissionError: [WinError 5] Access is denied: 'C:\\\\Program Files\\\\Veyra\\\\build'", C::Permission, "Python on Windows"},
    {"OSError: [Errno 30] Read-only file system: 'build'", C::Permission, "Python on Linux (glibc EROFS)"},
    {"This program is blocked by group policy. For more information, contact your system administrator.", C::Permission, "Windows"},
    // Words that name no cause.
    {"not an ISO9660 disc image", C::None, "the build script's rejection of a file that is no image"},
    {"Traceback (most recent call last):", C::None, "Python"},
    {"The build stopped unexpectedly (exit code 1).", C::None, "the launcher's own message"},
};
// clang-format on

TEST(FailureCause, RealTextsFromEachSystem) {
  for (const RealText& t : kRealTexts) {
    // Every failing expectation in this pass carries the text and its source, so a mismatch names
    // the line that broke.
    SCOPED_TRACE(std::string(t.text) + " (" + t.source + ")");
    // With an empty log, the message alone must give the cause.
    EXPECT_EQ(findFailureCause(t.text, {}), t.cause);
    // The same words deep in the log count as much as the step's message.
    std::vector<std::string> log(150, "INFO compiling unit");
    // At index 20 the real line sits 130 lines from the newest, deep in the log but still inside
    // the tail.
    log.insert(log.begin() + 20, t.text);
    // This message is itself one of the None entries, so whatever cause comes back can only have
    // come from the log.
    EXPECT_EQ(findFailureCause("The build stopped unexpectedly (exit code 1).", log), t.cause);
  }
}

// The search order: the message before the log, the newest log line before older ones, and the
// tail limit, plus an exit code that names a cause on its own.
TEST(FailureCause, WhichWordsWin) {
  const std::string full = "OSError: [Errno 28] No space left on device";
  const std::string denied = "PermissionError: [Errno 13] Permission denied: 'x'";
  // The step's message before its log; in the log, the newest line first.
  EXPECT_EQ(findFailureCause(full, {denied}), C::DiskFull);
  // The log runs from oldest to newest, so `denied`, the last entry, is found first and beats
  // `full`.
  EXPECT_EQ(findFailureCause("failed", {full, denied}), C::Permission);
  // Only the last 200 lines are searched.
  std::vector<std::string> log = {full};
  // `full` stays at index 0 while fillers grow the log to kLogTailLines + 1 lines (201 for a
  // 200-line tail), putting it one line outside the tail.
  log.resize(kLogTailLines + 1, "INFO fine");
  EXPECT_EQ(findFailureCause("failed", log), C::None);
  // Dropping one filler leaves exactly kLogTailLines lines, so `full` becomes the oldest line
  // still searched.
  log.pop_back();
  EXPECT_EQ(findFailureCause("failed", log), C::DiskFull);
  // A death by signal 9 with nothing said is the out-of-memory killer's.
  EXPECT_EQ(findFailureCause("The build stopped unexpectedly (exit code 137).", {}, 137), C::OutOfMemory);
  // Exit code 1 with a causeless message adds nothing.
  EXPECT_EQ(findFailureCause("The build stopped unexpectedly (exit code 1).", {}, 1), C::None);
}

TEST(FailureCause, IdsAndWordsForEveryCause) {
  UiGlobalsGuard globals;
  // Seven causes, each with the fixed id failureCauseId must return.
  const std::vector<std::pair<C, const char*>> ids = {{C::DiskFull, "disk-full"},
                                                      {C::Permission, "permission"},
                                                      {C::FileLocked, "file-locked"},
                                                      {C::OutOfMemory, "out-of-memory"},
                                                      {C::DiscUnreadable, "disc-unreadable"},
                                                      {C::PathTooLong, "path-too-long"},
                                                      {C::KitFileMissing, "kit-file-missing"}};
  // Collects the English cause texts, so two causes sharing the same words are caught.
  std::set<std::string> seen;
  for (const auto& [cause, id] : ids) {
    SCOPED_TRACE(id);
    EXPECT_STREQ(failureCauseId(cause), id);
    uiFrench = false;
    const CauseWords en = causeWords(cause);
    // The English line is the prefix, the cause, a single space, then the advice, with no trailing
    // punctuation added.
    EXPECT_EQ(likelyCauseLine(cause), "Likely cause: " + en.cause + " " + en.fix);
    uiFrench = true;
    const CauseWords fr = causeWords(cause);
    // The French prefix keeps a space before the colon, so it is not the English prefix translated
    // word for word.
    EXPECT_EQ(likelyCauseLine(cause), "Cause probable : " + fr.cause + " " + fr.fix);
    EXPECT_FALSE(en.cause.empty() || en.fix.empty() || fr.cause.empty() || fr.fix.empty());
    // A French cause equal to the English one would mean the text went untranslated.
    EXPECT_NE(en.cause, fr.cause);
    // insert returns false as `second` when the text is already in the set.
    EXPECT_TRUE(seen.insert(en.cause).second) << "two causes read alike";
  }
  // None has an empty id and an empty line, so a report can append its line unconditionally.
  EXPECT_STREQ(failureCauseId(C::None), "");
  EXPECT_EQ(likelyCauseLine(C::None), "");
  // Every entry in the signature table names where its wording comes from.
  for (const FailureSignature& sig : failureSignatures()) EXPECT_STRNE(sig.source, "");
}

// ---- the cause of a real failure, with the demo build script

class CauseRunTest : public ScriptRunFixture {};

TEST_F(CauseRunTest, FailedBuildNamesItsCauseInTheReport) {
  // VEYRA_BUILD_FAIL tells the demo build script to fail its compile step with GCC's out-of-memory
  // text, which the search must then find in the run's output.
  ScopedEnv env{{"VEYRA_BUILD_SPEED", "0.02"},
                {"VEYRA_BUILD_FAIL", "compile:cc1plus: out of memory allocating 65536 bytes after a total of 9 bytes"}};
  // The disc is set directly and the stage forced to Ready, skipping the disc check before the
  // build.
  app.settings.disc = plat::pathToUtf8(discs().right);
  app.stage = Ready;
  app.startBuild();
  // The assertions below need a finished run; stop here if the build never ends.
  ASSERT_TRUE(finishBuild(app));
  ASSERT_EQ(app.stage, Failed);
  EXPECT_EQ(app.diagnosis.buildCause, C::OutOfMemory);
  const std::string report = app.buildErrorReport();
  // The cause appears on a line of its own in the report, in English words.
  EXPECT_NE(report.find("\nLikely cause: The computer ran out of memory. "), std::string::npos) << report;
  // A new run forgets the old cause.
  ScopedEnv fine{{"VEYRA_BUILD_FAIL", ""}};
  app.startBuild();
  // startBuild clears the cause at once, before the new run produces any output.
  EXPECT_EQ(app.diagnosis.buildCause, C::None);
  ASSERT_TRUE(finishBuild(app));
  // A successful run's report carries no cause line.
  EXPECT_EQ(app.buildErrorReport().find("Likely cause"), std::string::npos);
}

// A check script that fails on its own keeps the rejection's text, and its
// traceback gives the cause beside it; the script's own verdicts get none.
TEST_F(CauseRunTest, DiscCheckThatFailsOnItsOwn) {
  struct Case {
    const char* script;
    C cause;
  };
  // Each script replaces the check script; the two causeless ones end with the script's own
  // verdict, and the Traceback header in the second case names no cause, so MemoryError decides
  // it.
  const Case cases[] = {
      {"raise PermissionError(13, 'Permission denied', 'C:/Games/x.iso')\n", C::Permission},
      {"import sys\nprint('Traceback (most recent call last):')\nraise MemoryError\n", C::OutOfMemory},
      {"raise OSError(5, 'Input/output error')\n", C::DiscUnreadable},
      // A release folder deep enough that the script's paths outgrow the system's limit.
      {"raise OSError(36, 'File name too long', 'build/' + 'v' * 300)\n", C::PathTooLong},
      {"print('ERROR verify this disc boots SLES_123.45, not SLUS_209.99')\nraise SystemExit(1)\n", C::None},
      {"raise SystemExit('not an ISO9660 disc image')\n", C::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Overwriting veyra_build.py in the release makes the disc check run this text.
    writeFile(release->root / "source" / "tools" / "veyra_build.py", c.script);
    // The right disc is checked, so each rejection comes from the script and not from the image.
    app.startDiscCheck(plat::pathToUtf8(discs().right));
    ASSERT_TRUE(finishDiscCheck(app));
    EXPECT_NE(app.discRejection, DiscRejection::None);
    // On failure the check's output is printed beside the wrong cause.
    EXPECT_EQ(app.diagnosis.discCause, c.cause) << app.discCheckOutput;
    if (c.cause != C::None) {
      // When a cause is found, the rejection falls back to the generic not-an-image wording.
      EXPECT_EQ(rejectionWords(app.discRejection), "This file is not a PS2 disc image.");
    }
    // A rejected disc is never kept in the settings.
    EXPECT_EQ(app.settings.disc, "");
  }
}

// ---- the stall watch

TEST(StallWatch, Rules) {
  BuildProgress progress;
  progress.reset(0);
  StallWatch w;
  // Both the progress and the watch start at time 0.
  resetStallWatch(w, 0);
  // Between steps nothing is stuck, however long.
  EXPECT_FALSE(watchForStall(w, progress, false, 1000, 0));
  // The compile step starts at 1000; silence is counted from here.
  progress.feed("PROGRESS compile", 1000);
  // Output at 1000 sets the last-heard time to 1000.
  EXPECT_FALSE(watchForStall(w, progress, true, 1000, 0));
  // 299 s of silence is under the floor of kStallFloorSeconds.
  EXPECT_FALSE(watchForStall(w, progress, false, 1299, 0));
  // Returns true only on the poll where the stall begins.
  EXPECT_TRUE(watchForStall(w, progress, false, 1300, 0));   // five minutes of silence
  EXPECT_FALSE(watchForStall(w, progress, false, 1400, 0));  // said once, still stalled
  EXPECT_TRUE(w.stalled);
  // Measured from the last output at 1000 to 1420.
  EXPECT_DOUBLE_EQ(silentSeconds(w, 1420), 420);
  // A single poll with output ends the stall, with no delay.
  EXPECT_FALSE(watchForStall(w, progress, true, 1401, 0));  // output clears it at once
  EXPECT_FALSE(w.stalled);
  // A step that usually takes 10 minutes may stay silent for three times that.
  EXPECT_DOUBLE_EQ(stallLimit(600, kStallFloorSeconds), 1800);
  // 20 s gives 60 s, so the floor wins.
  EXPECT_DOUBLE_EQ(stallLimit(20, kStallFloorSeconds), kStallFloorSeconds);
  // The last output was at 1401; 1799 s later is still inside the 1800 s limit, and 1800 s reaches
  // it.
  EXPECT_FALSE(watchForStall(w, progress, false, 1401 + 1799, 600));
  EXPECT_TRUE(watchForStall(w, progress, false, 1401 + 1800, 600));
  // The learned duration: the step's share of the last whole preparation.
  EXPECT_DOUBLE_EQ(learnedStepSeconds(progress, 306 * 10), 62 * 10);
  // With no past preparation there is nothing learned.
  EXPECT_DOUBLE_EQ(learnedStepSeconds(progress, 0), 0);
  UiGlobalsGuard globals;
  uiFrench = false;
  // 450 s shows as 7 min: minutes are rounded down.
  EXPECT_EQ(stallWords(7 * 60 + 30), "No news from this step for 7 min. It may be stuck.");
  uiFrench = true;
  EXPECT_EQ(stallWords(7 * 60), "Aucune nouvelle de cette étape depuis 7 min. Elle est peut-être bloquée.");
}

// A stand-in step that falls silent, speaks, falls silent again and ends; the
// preparing view says so while it is silent.
TEST(StallWatch, SilentStepThenOutput) {
  UiHarness ui;
  WidgetTrace trace;
  TempDir dir;
  const fs::path root = dir.path / "release", control = dir.path / "control";
  fs::create_directories(control);
  writeFile(root / "source" / "tools" / "veyra_build.py", "# run by the kit stand-in\n");
  writeFile(root / "kit" / "kit_manifest.json", "{}\n");
  placeStandin(root / "kit" / plat::pathFromUtf8(plat::releaseNames().pythonInKit));
  ScopedEnv env{{"VEYRA_KIT_CONTROL", plat::pathToUtf8(control)},
                {"RA2V_USER_DIR", plat::pathToUtf8(dir.path / "user")}};
  App app;
  app.resolveLayout(plat::pathToUtf8(root));
  app.settings.disc = plat::pathToUtf8(dir.path / "disc.iso");
  // A 0.3 s floor makes the stall show within the test's time.
  app.diagnosis.stall.floorSeconds = 0.3;
  auto answer = [&](const std::string& text) {
    writeFile(control / "build.tmp", text);
    fs::rename(control / "build.tmp", control / "build.go");
  };
  // Each try polls the build first, so the stall state moves forward before `done` is tested.
  auto pollUntil = [&](const std::function<bool()>& done) {
    return waitUntil(
        [&] {
          app.pollBuild();
          return done();
        },
        kTimeoutSeconds);
  };
  // The draw is recorded into `trace` through ImGui's UserData, which is reset to null once the
  // window is drawn.
  auto viewShows = [&](const std::string& text) {
    trace.entries.clear();
    ImGui::GetIO().UserData = &trace;
    ui.inWindow([&] { drawPreparingView(app, 900); });
    ImGui::GetIO().UserData = nullptr;
    return traceShows(trace, text);
  };
  uiFrench = false;
  app.startBuild();
  ASSERT_TRUE(app.building);
  EXPECT_FALSE(viewShows("It may be stuck."));
  ASSERT_TRUE(pollUntil([&] { return app.diagnosis.stall.stalled; }));  // "PROGRESS verify", then nothing
  EXPECT_GE(silentSeconds(app.diagnosis.stall, plat::nowSeconds()), 0.3);
  // 0.3 s of silence rounds down to 0 min.
  EXPECT_TRUE(viewShows("No news from this step for 0 min. It may be stuck."));
  EXPECT_TRUE(viewShows("Open the live log"));
  answer("speak");
  ASSERT_TRUE(pollUntil([&] { return !app.diagnosis.stall.stalled; }));
  EXPECT_EQ(app.progress.steps[0].percent, 50);
  EXPECT_FALSE(viewShows("It may be stuck."));
  ASSERT_TRUE(pollUntil([&] { return app.diagnosis.stall.stalled; }));  // silent again
  // This answer ends the run; afterwards the stage is back to Ready and no stall remains.
  answer("ok\nabc");
  ASSERT_TRUE(pollUntil([&] { return !app.building; }));
  EXPECT_FALSE(app.diagnosis.stall.stalled);
  EXPECT_EQ(app.stage, Ready);
}

}  // namespace
