// The command line's odd cases: values consumed whatever they look like,
// missing last values, repeats, numbers.
#include <gtest/gtest.h>

#include "app/options.h"

TEST(Options, ValuesAndSwitches) {
  Options o = parseOptions({"--shots", "--cancel", "--release", "a", "--release", "b", "--update-now",
                            "--update-now", "bogus", "--play-seconds", "2.5x"});
  EXPECT_EQ(o.shots, "--cancel");
  EXPECT_FALSE(o.cancel);
  EXPECT_EQ(o.release, "b");
  EXPECT_TRUE(o.updateNow);
  EXPECT_DOUBLE_EQ(o.playSeconds, 2.5);
}

TEST(Options, LastTokenValueIsEmpty) {
  Options o = parseOptions({"--version", "--release"});
  EXPECT_TRUE(o.version);
  EXPECT_EQ(o.release, "");
  Options s = parseOptions({"--self-check"});
  EXPECT_FALSE(s.textMode());  // an empty self-check value counts as not given
  EXPECT_TRUE(parseOptions({"--self-check", "x.bin"}).textMode());
}

TEST(Options, Numbers) {
  EXPECT_DOUBLE_EQ(parseOptions({"--ui-scale", "1.5e1z"}).uiScale, 15);
  EXPECT_DOUBLE_EQ(parseOptions({"--play-seconds", "nan"}).playSeconds, 0);
  EXPECT_DOUBLE_EQ(parseOptions({"--ui-scale", "0"}).uiScale, 0);
  EXPECT_DOUBLE_EQ(parseOptions({"--crash-seconds", "2.7"}).crashSeconds, 2.7);
}

// --help lists what the platform it runs on has, and on Windows, where cmd
// does not wait for a windowed program, how to wait for its output.
TEST(Options, HelpFollowsThePlatform) {
  struct Case {
    const char* name;
    HelpPlatform platform;
    bool desktopEntry, startWait;
  } cases[] = {
      {"linux", {.desktopEntry = true, .windowedProgram = false}, true, false},
      {"windows", {.desktopEntry = false, .windowedProgram = true}, false, true},
  };
  for (const Case& c : cases) {
    const std::string help = helpText(c.platform);
    EXPECT_EQ(help.find("--install-desktop-entry") != std::string::npos, c.desktopEntry) << c.name;
    EXPECT_EQ(help.find("start /wait veyra-launcher.exe --status") != std::string::npos, c.startWait) << c.name;
    for (const char* shared : {"--verify IMAGE", "--prepare", "--status", "--json", "--self-check FILE", "--selftest"})
      EXPECT_NE(help.find(shared), std::string::npos) << c.name << " " << shared;
  }
  // The platform the tests run on gets its own list.
  const HelpPlatform here = helpPlatform();
  EXPECT_NE(here.desktopEntry, here.windowedProgram);
}
