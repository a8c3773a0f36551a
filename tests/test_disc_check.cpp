// The disc check: the rules for reading the script's lines, the reasons shown
// for a rejection, and whole checks of synthetic discs by the stand-in script.
#include <gtest/gtest.h>

#include "prep_fixture.h"
#include "prepare/disc_check.h"
#include "settings/launcher_settings.h"
#include "ui/words.h"
#include "ui_harness.h"

namespace {

using namespace prep_test;

// Checks which line gives the verdict and which gives the reason, and that the line filter keeps
// enough to give the same verdict.
TEST(DiscCheckLinesTest, OkLineAndReason) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* okLine;
    const char* reason;
  };
  // The rules the cases show: the last OK line wins, the last "ERROR verify " line's rest wins,
  // and otherwise the first non-blank line not starting with INFO wins.
  const std::vector<Case> cases = {
      {"ok with words", {"INFO reading x", "OK SLUS-20999 fine"}, "OK SLUS-20999 fine", ""},
      {"a later ok replaces an earlier one", {"OK first", "OK"}, "OK", ""},
      {"a single O is no ok line", {"O"}, "", "O"},
      {"info then error verify", {"INFO x", "ERROR verify SHA-1 abc differs"}, "", "SHA-1 abc differs"},
      {"error verify beats an earlier plain line", {"Traceback", "ERROR verify this disc boots X"}, "",
       "this disc boots X"},
      {"the last error verify wins", {"ERROR verify first", "ERROR verify second"}, "", "second"},
      {"of two plain lines the first wins", {"first words", "", "second words"}, "", "first words"},
      {"error verify alone is a plain line", {"INFO", "ERROR verify", "later"}, "", "ERROR verify"},
      {"error verify and one blank gives an empty reason", {"plain", "ERROR verify "}, "", ""},
      {"info prefix is skipped, short info-like lines are not", {"INFOrmation", "INF"}, "", "INF"},
      {"nothing at all", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiscVerdict v = readDiscCheckOutput(c.lines);
    EXPECT_EQ(v.okLine, c.okLine);
    EXPECT_EQ(v.reason, c.reason);
    // A flood may cost the check every line its reader does not keep; the
    // verdict must not change, with or without chatter between the lines.
    for (const char* chatter : {"", "INFO chatter", "stray words"}) {
      // The predicate deciding which lines the check keeps when output floods.
      plat::KeepLine keep = discCheckKeepLine();
      std::vector<std::string> all, kept;
      // Each real line is preceded by one chatter line.
      for (const std::string& line : c.lines) all.insert(all.end(), {chatter, line});
      for (const std::string& l : all)
        if (keep(l)) kept.push_back(l);
      // The verdict from the kept lines must equal the verdict from all lines.
      DiscVerdict whole = readDiscCheckOutput(all), fromKept = readDiscCheckOutput(kept);
      EXPECT_EQ(fromKept.okLine, whole.okLine) << chatter;
      EXPECT_EQ(fromKept.reason, whole.reason) << chatter;
    }
  }
}

TEST(DiscCheckLinesTest, RejectionTexts) {
  // Key words are checked in order: "boots" beats "SHA-1", and "SHA-1" beats "does not exist";
  // written in other letter cases, none of them matches.
  const std::vector<std::pair<std::string, std::string>> english = {
      {"this disc boots SLES_1 (not SHA-1 checked)", "This disc image is another game."},
      {"SHA-1 abc does not exist", "This copy differs from the USA disc: modified or damaged. Make a fresh copy of your disc."},
      {"x.iso does not exist", "This file is no longer there."},
      {"sha-1 Boots DOES NOT EXIST", "This file is not a PS2 disc image."},
      {"", "This file is not a PS2 disc image."},
  };
  UiGlobalsGuard globals;
  uiFrench = false;
  for (const auto& [reason, text] : english) EXPECT_EQ(rejectionWords(classifyDiscRejection(reason)), text) << reason;
  uiFrench = true;
  // "boots" alone is enough to mean another game.
  EXPECT_EQ(rejectionWords(classifyDiscRejection("boots")), "Cette image disque est un autre jeu.");
  EXPECT_EQ(rejectionWords(classifyDiscRejection("x")), "Ce fichier n'est pas une image disque PS2.");
  // CouldNotCheck is set directly here, since no reason text produces it.
  EXPECT_EQ(rejectionWords(DiscRejection::CouldNotCheck), "Le disque n'a pas pu être vérifié.");
  EXPECT_EQ(rejectionWords(DiscRejection::None), "");
}

class DiscCheckRunTest : public ScriptRunFixture {};

TEST_F(DiscCheckRunTest, RightDiscIsAcceptedAndRemembered) {
  // Both the cue sheet and the image itself must be accepted.
  for (const fs::path& image : {discs().cue, discs().right}) {
    SCOPED_TRACE(image.string());
    // The state is set away from an accepted disc so the test can see acceptance change each
    // field.
    app.stage = NoDisc;
    app.currentTab = 2;
    app.status = {StatusKind::Stopped, 0};
    app.startDiscCheck(plat::pathToUtf8(image));
    ASSERT_TRUE(app.discChecking);
    // A second pick while the check runs starts nothing.
    app.startDiscCheck(plat::pathToUtf8(discs().other));
    EXPECT_EQ(app.discCheckImage, plat::pathToUtf8(image));
    ASSERT_TRUE(finishDiscCheck(app));
    EXPECT_EQ(app.discRejection, DiscRejection::None) << app.discCheckOutput;
    EXPECT_EQ(app.settings.disc, plat::pathToUtf8(image));
    EXPECT_EQ(app.stage, Ready);
    EXPECT_EQ(app.currentTab, 0);
    EXPECT_EQ(app.status.kind, StatusKind::None);
    // The accepted disc is written to the launcher's ini, not only held in memory.
    LauncherSettings saved;
    saved.load(app.launcherIniPath);
    EXPECT_EQ(saved.disc, plat::pathToUtf8(image));
  }
}

TEST_F(DiscCheckRunTest, WrongDiscsAreRejectedWithTheirReason) {
  struct Case {
    fs::path image;
    const char* reason;
    const char* scriptWords;
  };
  const std::vector<Case> cases = {
      {discs().other, "This disc image is another game.", "boots SLES_512.34"},
      {discs().modified, "This copy differs from the USA disc: modified or damaged. Make a fresh copy of your disc.",
       "SHA-1"},
      {discs().notImage, "This file is not a PS2 disc image.", "not an ISO9660 disc image"},
      {discs().missing, "This file is no longer there.", "does not exist"},
  };
  // An earlier accepted disc, stage and tab that no rejection may change.
  app.settings.disc = "earlier accepted.iso";
  app.stage = Ready;
  app.currentTab = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.string());
    app.startDiscCheck(plat::pathToUtf8(c.image));
    ASSERT_TRUE(finishDiscCheck(app));
    EXPECT_EQ(rejectionWords(app.discRejection), c.reason);
    EXPECT_NE(app.discCheckOutput.find(c.scriptWords), std::string::npos) << app.discCheckOutput;
    // The "ERROR verify" prefix is gone from the shown output, leaving only the reason.
    EXPECT_EQ(app.discCheckOutput.find("ERROR verify"), std::string::npos);
    EXPECT_EQ(app.settings.disc, "earlier accepted.iso");
    EXPECT_EQ(app.stage, Ready);
    EXPECT_EQ(app.currentTab, 1);
  }
  // With no disc accepted, the ini file is never written.
  EXPECT_FALSE(fs::exists(app.launcherIniPath));
}

TEST(DiscCheckStartTest, MissingInterpreter) {
  UiGlobalsGuard globals;
  Release release;
  App app;
  release.layOut(app);
  release.removeInterpreter(app);
  uiFrench = false;
  app.startDiscCheck(plat::pathToUtf8(release.root / "emberfall.iso"));
  // Without an interpreter the check never starts and fails at once.
  EXPECT_FALSE(app.discChecking);
  EXPECT_EQ(rejectionWords(app.discRejection), "The disc could not be checked.");
  EXPECT_FALSE(app.discCheckOutput.empty());
  // Polling after the failed start leaves the rejection as it was.
  app.pollDiscCheck();
  EXPECT_EQ(rejectionWords(app.discRejection), "The disc could not be checked.");
  EXPECT_EQ(app.settings.disc, "");
}

}  // namespace
