// The preflight: the kit's needs as the manifest states them, each finding
// from the facts that raise it (and the facts that must not), its words in
// both languages, and a blocking finding holding back the build.
#include <gtest/gtest.h>

#include <functional>

#include "plat/machine.h"
#include "preflight/preflight.h"
#include "preflight/preflight_app.h"
#include "prep_fixture.h"
#include "ui/ui.h"
#include "ui/words.h"
#include "ui_harness.h"

namespace {

using namespace prep_test;
// Bytes in a gibibyte (2^30). The expected byte counts below are whole multiples of it, so the
// manifest's gigabyte figures are read in binary units.
constexpr uint64_t GiB = 1073741824;

// Each key of the manifest's "needs" object becomes one requirement. Gigabyte counts turn into
// bytes, and only the strings in cpuFeatures are kept, so the number 3 drops out of the expected
// list.
TEST(KitNeeds, ReadFromTheManifest) {
  // The "kit" value is a string that looks like an object. Only real JSON parsing reads it as a
  // plain string.
  const KitNeeds full = parseKitNeeds(R"({"kit": "x {not needs}", "needs": {"buildSpaceGB": 12, "gameSpaceGB": 2.5,
      "memoryGB": 8, "cpuFeatures": ["avx2", 3, "sse4.1"], "openGL": "4.3", "longestReleasePath": 150}})");
  EXPECT_EQ(full.buildBytes, 12 * GiB);
  // A value of 2.5 GB is expected as exactly 5 * GiB / 2, so fractional gigabytes are kept and not
  // cut to 2.
  EXPECT_EQ(full.gameBytes, 5 * GiB / 2);
  EXPECT_EQ(full.memoryBytes, 8 * GiB);
  EXPECT_EQ(full.cpuFeatures, (std::vector<std::string>{"avx2", "sse4.1"}));
  // The openGL string "4.3" splits into a major of 4 and a minor of 3.
  EXPECT_EQ(full.glMajor, 4);
  EXPECT_EQ(full.glMinor, 3);
  EXPECT_EQ(full.longestReleasePath, 150u);
  // Missing, mistyped or unreadable: no requirement.
  for (const char* text : {"{}", "", "not json", R"({"needs": 5})", R"({"needs": {"memoryGB": "8", "openGL": 4,
      "buildSpaceGB": -1, "cpuFeatures": "avx2", "longestReleasePath": 0}})",
                           R"({"needs": {"memoryGB": 8)"}) {
    SCOPED_TRACE(text);
    // Each input must give a default KitNeeds: missing, a wrong type (string memory, numeric
    // openGL, string cpuFeatures), out of range (negative space, zero path length), or cut-off
    // JSON.
    const KitNeeds none = parseKitNeeds(text);
    // Summing the three byte counts checks that all are zero in one expectation.
    EXPECT_EQ(none.buildBytes + none.gameBytes + none.memoryBytes, 0u);
    EXPECT_TRUE(none.cpuFeatures.empty());
    EXPECT_EQ(none.glMajor, 0);
    EXPECT_EQ(none.longestReleasePath, 0u);
  }
}

// Each case changes one fact of a machine that passes every check. It expects at most one finding,
// with its id and whether it blocks.
TEST(Preflight, EachFinding) {
  UiGlobalsGuard globals;
  KitNeeds needs;
  needs.buildBytes = 10 * GiB;
  needs.gameBytes = 2 * GiB;
  needs.memoryBytes = 8 * GiB;
  // The machine's knownCpuFeatures lacks "some-future-feature", yet the "all fine" case expects
  // nothing. So a needed feature the machine cannot report on is not held against it, and only
  // avx2 is checked.
  needs.cpuFeatures = {"avx2", "some-future-feature"};
  needs.glMajor = 4;
  needs.glMinor = 3;
  // The release path limit is 40. The accented path below is 34 characters but 42 bytes in UTF-8,
  // and it passes, so length is counted in characters.
  needs.longestReleasePath = 40;
  // Every case starts from this baseline. Free space, memory and OpenGL are above the needs, the
  // release path lies outside /tmp and the synced root, and the short path limit is in force.
  const MachineFacts fine{.releaseDir = "/home/ana/Games/Veyra",
                          .freeBytes = 50 * GiB,
                          .memoryBytes = 16 * GiB,
                          .cpuFeatures = {"sse2", "avx2"},
                          .knownCpuFeatures = {"sse2", "avx2"},
                          .glVersion = "4.6 (Core Profile) Mesa 23.1.2",
                          .tempFolder = "/tmp",
                          .syncedRoots = {"/home/ana/Dropbox"},
                          .shortPathLimit = true};
  // The change function edits a copy of the baseline. The id is compared with what preflightIdName
  // returns.
  struct Case {
    const char* name;
    std::function<void(MachineFacts&)> change;
    const char* id;  // nullptr: nothing found
    bool blocks;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"all fine", [](MachineFacts&) {}, nullptr, false},
      {"11 GB free for 12", [](MachineFacts& f) { f.freeBytes = 11 * GiB; }, "disk-space", true},
      {"a rebuild needs no space for what exists", [](MachineFacts& f) { f.freeBytes = 11 * GiB; f.gameBuilt = true; }, nullptr, false},
      {"free space unknown", [](MachineFacts& f) { f.freeBytes = 0; }, nullptr, false},
      {"4 GB of memory", [](MachineFacts& f) { f.memoryBytes = 4 * GiB; }, "memory", false},
      {"no AVX2", [](MachineFacts& f) { f.cpuFeatures = {"sse2"}; }, "cpu-features", true},
      {"OpenGL 3.3", [](MachineFacts& f) { f.glVersion = "3.3.0 NVIDIA 535"; }, "gl-version", false},
      {"OpenGL unknown (no window)", [](MachineFacts& f) { f.glVersion.clear(); }, nullptr, false},
      {"read-only release", [](MachineFacts& f) { f.releaseWritable = false; }, "release-not-writable", true},
      {"in the temporary folder", [](MachineFacts& f) { f.releaseDir = "/tmp/Veyra"; }, "temporary-folder", false},
      {"inside an opened archive", [](MachineFacts& f) { f.releaseDir = "/home/ana/Temp1_Morvane-0.1.6.zip/Veyra"; }, "temporary-folder", false},
      {"a name that only starts like /tmp", [](MachineFacts& f) { f.releaseDir = "/tmpgames/Veyra"; }, nullptr, false},
      {"in a synced folder", [](MachineFacts& f) { f.releaseDir = "/home/ana/Dropbox/Veyra"; }, "synced-folder", false},
      {"beside the synced folder", [](MachineFacts& f) { f.releaseDir = "/home/ana/Dropbox2/Veyra"; }, nullptr, false},
      {"a path too long", [](MachineFacts& f) { f.releaseDir = "/home/ana/Games/" + std::string(30, 'v'); }, "path-too-long", true},
      {"a long path where the system has no short limit", [](MachineFacts& f) { f.releaseDir = "/home/ana/Games/" + std::string(30, 'v'); f.shortPathLimit = false; }, nullptr, false},
      {"40 characters, not bytes", [](MachineFacts& f) { f.releaseDir = "/home/ana/Jeux/Élément Ünïcodé ÀÉÎ"; }, nullptr, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy per case keeps one case's change from leaking into the next.
    MachineFacts facts = fine;
    c.change(facts);
    // Disk space is judged against build plus game, 10 + 2 = 12 GB, so 11 GB free blocks. With
    // gameBuilt set, the same 11 GB passes. A freeBytes of 0 counts as unknown and raises nothing.
    const std::vector<PreflightFinding> found = runPreflight(needs, facts);
    if (!c.id) {
      EXPECT_TRUE(found.empty()) << preflightIdName(found.front().id);
      continue;
    }
    // This is an ASSERT because found[0] is read next. A wrong count ends the test before that
    // index is used.
    ASSERT_EQ(found.size(), 1u) << preflightIdName(found.front().id);
    EXPECT_STREQ(preflightIdName(found[0].id), c.id);
    EXPECT_EQ(found[0].blocks, c.blocks);
    // The same finding is rendered in both languages. The two texts must be non-empty and must
    // differ, so a text left untranslated fails.
    uiFrench = false;
    const std::string en = preflightWords(found[0]);
    uiFrench = true;
    const std::string fr = preflightWords(found[0]);
    EXPECT_FALSE(en.empty());
    EXPECT_FALSE(fr.empty());
    EXPECT_NE(en, fr);
  }
  // The facts reach the words.
  const MachineFacts low = [&] {
    MachineFacts f = fine;
    // 3 GiB + GiB / 5 is 3.2 GiB. The words print it to one decimal, "3.2 GB" in English and "3,2
    // Go" in French, and the 12 GB need as 12.0.
    f.freeBytes = 3 * GiB + GiB / 5;
    return f;
  }();
  uiFrench = false;
  EXPECT_EQ(preflightWords(runPreflight(needs, low).at(0)),
            "Not enough free space: 3.2 GB free, 12.0 GB needed. Free some space or move the launcher's folder to "
            "another drive.");
  uiFrench = true;
  EXPECT_EQ(preflightWords(runPreflight(needs, low).at(0)),
            "Pas assez d'espace libre : 3,2 Go libres, 12,0 Go nécessaires. Libérez de la place ou placez le dossier "
            "du lanceur sur un autre disque.");
  // A bare "3.3" with no text after the number still parses, and it is below the 4.3 needed.
  // uiFrench is still true here, so the French sentence is expected.
  MachineFacts oldGl = fine;
  oldGl.glVersion = "3.3";
  EXPECT_EQ(preflightWords(runPreflight(needs, oldGl).at(0)),
            "La carte graphique offre OpenGL 3.3, le jeu demande 4.3. Mettez à jour le pilote graphique.");
}

// The accepted names include .zip and .7z extensions in either case. "zipper" shows that
// containing zip is not enough, and "Temp" and "temp1" show that the prefix alone is not.
TEST(Preflight, ArchiveFoldersAndPathParts) {
  for (const char* part : {"Temp1_Morvane-0.1.6.zip", "7zO4C2A1B3", "Rar$EXa1234.5678", "Morvane.ZIP", "x.7z"})
    EXPECT_TRUE(looksLikeArchiveFolder(part)) << part;
  for (const char* part : {"Morvane-0.1.6", "zipper", "Temp", "temp1"})
    EXPECT_FALSE(looksLikeArchiveFolder(part)) << part;
  // Paths are compared by whole components. A trailing slash on the root is ignored, a path is
  // inside itself, /tmpx is not inside /tmp, and a root is not inside its own child.
  EXPECT_TRUE(plat::pathInside("/tmp/a/b", "/tmp"));
  EXPECT_TRUE(plat::pathInside("/tmp", "/tmp/"));
  EXPECT_FALSE(plat::pathInside("/tmpx/a", "/tmp"));
  EXPECT_FALSE(plat::pathInside("/tmp", "/tmp/a"));
  // An empty root contains nothing, so an empty entry cannot match every path.
  EXPECT_FALSE(plat::pathInside("/tmp/a", ""));
}

// A kit that asks for more space than any drive has: the window disables
// Prepare and says why, the build does not start; a warning can be dismissed.
TEST(Preflight, BlockingFindingHoldsBackTheBuild) {
  UiHarness ui;
  WidgetTrace trace;
  Release release;
  // 900000 GB is more than any drive holds, so the blocking disk-space finding is sure to appear.
  writeFile(release.root / "kit" / "kit_manifest.json", R"({"needs": {"buildSpaceGB": 900000}})");
  App app;
  release.layOut(app);
  app.settings.disc = plat::pathToUtf8(release.root / "disc.iso");
  writeFile(release.root / "disc.iso", "x");
  app.stage = Ready;
  uiFrench = false;
  // Each frame clears the trace and lends it to ImGui through IO UserData for the drawing only.
  // The entries then describe exactly one frame, and nothing records into the trace between
  // frames.
  auto frame = [&] {
    refreshDiskFacts(app);  // as the frame loop does at each turn
    trace.entries.clear();
    ImGui::GetIO().UserData = &trace;
    ui.frame([&] { drawUi(app); });
    ImGui::GetIO().UserData = nullptr;
  };
  // Finds a clickable widget by its exact label. A label that was not drawn counts as disabled, so
  // a missing button also fails the EXPECT_TRUE checks.
  auto enabled = [&](const std::string& text) {
    for (const auto& e : trace.entries)
      if (e.clickable && e.text == text) return e.enabled;
    return false;
  };
  frame();
  EXPECT_TRUE(traceShows(trace, "Not enough free space: "));
  EXPECT_FALSE(enabled("Prepare the game"));
  // Calling startBuild directly, past the disabled button, must still refuse. building stays false
  // and the stage stays Ready.
  app.startBuild();
  EXPECT_FALSE(app.building);
  EXPECT_EQ(app.stage, Ready);
  // The same finding must also disable Rebuild on this tab.
  app.currentTab = 2;
  frame();
  EXPECT_TRUE(traceShows(trace, "Not enough free space: "));
  EXPECT_FALSE(enabled("Rebuild"));

  // Only a warning: Prepare stays enabled, and Dismiss hides it for this run.
  writeFile(release.root / "kit" / "kit_manifest.json", R"({"needs": {"memoryGB": 900000}})");
  // The rewritten manifest is picked up by this refresh. 900000 GB of memory gives the memory
  // finding, which warns without blocking.
  refreshPreflight(app, true);
  app.currentTab = 0;
  frame();
  EXPECT_TRUE(traceShows(trace, "the game asks for"));
  EXPECT_TRUE(enabled("Prepare the game"));
  // Dismissing by id hides the warning from the next frame on, and Prepare stays enabled.
  dismissFinding(app, PreflightId::Memory);
  frame();
  EXPECT_FALSE(traceShows(trace, "the game asks for"));
  EXPECT_TRUE(enabled("Prepare the game"));
}

}  // namespace
