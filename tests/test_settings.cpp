// launcher.ini and video.ini: the value rules on load, the exact saved text,
// and what survives a round trip.
#include <gtest/gtest.h>

#include "settings/launcher_settings.h"
#include "settings/video_settings.h"
#include "test_files.h"

// Fields are set to non-default values first, to show that load resets every field to its default
// instead of keeping what was there.
TEST(LauncherSettings, BareSectionGivesDefaults) {
  TempDir dir;
  writeFile(dir / "launcher.ini", "[launcher]\n");
  LauncherSettings s;
  s.disc = "stale";
  s.motion = false;
  s.built = true;
  ASSERT_TRUE(s.load(dir / "launcher.ini"));
  EXPECT_EQ(s.disc, "");
  EXPECT_EQ(s.language, "");
  EXPECT_TRUE(s.motion);
  EXPECT_TRUE(s.updateCheck);
  EXPECT_FALSE(s.buildPending);
  EXPECT_FALSE(s.built);
  EXPECT_EQ(s.lastBuildSeconds, 0);
  EXPECT_EQ(s.pendingBuildSeconds, 0);
}

// Unlike a file that exists, a missing file returns false and leaves every field as it was.
TEST(LauncherSettings, MissingFileKeepsFields) {
  TempDir dir;
  LauncherSettings s;
  s.disc = "kept";
  EXPECT_FALSE(s.load(dir / "none.ini"));
  EXPECT_EQ(s.disc, "kept");
}

TEST(LauncherSettings, ValueRules) {
  TempDir dir;
  writeFile(dir / "launcher.ini",
            "motion = no\nupdate_check = 0\nbuild_pending = 1\nbuilt = yes\n"
            "last_build_seconds = 1234.6s\npending_build_seconds = abc\n");
  LauncherSettings s;
  ASSERT_TRUE(s.load(dir / "launcher.ini"));
  EXPECT_TRUE(s.motion);        // only "0" turns it off
  EXPECT_FALSE(s.updateCheck);
  EXPECT_TRUE(s.buildPending);
  EXPECT_FALSE(s.built);        // only "1" turns it on
  // The trailing "s" is ignored and the leading number is read.
  EXPECT_DOUBLE_EQ(s.lastBuildSeconds, 1234.6);
  // A value with no number gives 0.
  EXPECT_EQ(s.pendingBuildSeconds, 0);
}

TEST(LauncherSettings, ExactTextAndRoundTrip) {
  TempDir dir;
  std::string path = dir / "launcher.ini";
  // A hand-added key and a comment are dropped; "#" in the path survives.
  writeFile(path, "# mine\n[launcher]\ndisc = /isos/Ember #2/disc.iso\nlanguage = fr\nmotion = 0\n"
                  "last_build_seconds = 1234.6\nhand_added = 1\n");
  LauncherSettings s;
  ASSERT_TRUE(s.load(path));
  ASSERT_TRUE(s.save(path));
  // Save writes a fixed header line and every known key in a fixed order. The hand-added key and
  // the comment are gone, and 1234.6 is written as the whole number 1235.
  EXPECT_EQ(readFile(path),
            "# Veyra Launcher's settings (the launcher writes this file).\n"
            "[launcher]\n"
            "disc = /isos/Ember #2/disc.iso\n"
            "language = fr\n"
            "motion = 0\n"
            "build_pending = 0\n"
            "built = 0\n"
            "last_build_seconds = 1235\n"
            "pending_build_seconds = 0\n"
            "update_check = 1\n"
            "speech = auto\n"
            "contrast = auto\n"
            "text_size = 100\n");
  LauncherSettings again;
  ASSERT_TRUE(again.load(path));
  // The "#" inside the disc path is kept as part of the value on both save and load.
  EXPECT_EQ(again.disc, "/isos/Ember #2/disc.iso");
}

// The version gone back from and when: written only once there is one, and
// read back as written.
TEST(LauncherSettings, WentBackFromAnUpdate) {
  TempDir dir;
  std::string path = dir / "launcher.ini";
  LauncherSettings s;
  ASSERT_TRUE(s.save(path));
  // Before they are set, neither update_skip nor the rolled-back keys appear in the file.
  EXPECT_EQ(readFile(path).find("update_skip"), std::string::npos);
  EXPECT_EQ(readFile(path).find("rolled_back"), std::string::npos);
  s.updateSkip = "0.1.7";
  s.rolledBackVersion = "0.1.7";
  s.rolledBackAt = 1797154800;
  ASSERT_TRUE(s.save(path));
  // The three keys are written one after another in this order.
  EXPECT_NE(
      readFile(path).find("update_skip = 0.1.7\nupdate_rolled_back = 0.1.7\nupdate_rolled_back_at = 1797154800\n"),
      std::string::npos);
  LauncherSettings again;
  ASSERT_TRUE(again.load(path));
  EXPECT_EQ(again.updateSkip, "0.1.7");
  EXPECT_EQ(again.rolledBackVersion, "0.1.7");
  EXPECT_EQ(again.rolledBackAt, 1797154800);
}

// The choices a player can leave to the system: what a file says, how it
// reads, and how it is written back.
TEST(LauncherSettings, AccessibilityChoices) {
  struct Case {
    const char* file;
    bool motionChosen, motion;
    AutoChoice speech, contrast;
    int textSize;
    // The motion line is matched on its own, before the "|", because it is written earlier in the
    // file. The lines after the "|" must directly follow update_check.
    const char* saved;  // the lines after update_check, with motion's
  };
  // Worked values: text_size 160 is read as 150, 900 as 200 and -5 as 100. "high" and "normal"
  // mean On and Off and are written back as those same words.
  const Case cases[] = {
      {.file = "[launcher]\n",
       .motionChosen = false,
       .motion = true,
       .speech = AutoChoice::Auto,
       .contrast = AutoChoice::Auto,
       .textSize = 100,
       .saved = "motion = auto|speech = auto\ncontrast = auto\ntext_size = 100\n"},
      // An older launcher wrote motion on every save: that counts as chosen.
      {.file = "motion = 1\nspeech = on\ncontrast = high\ntext_size = 200\n",
       .motionChosen = true,
       .motion = true,
       .speech = AutoChoice::On,
       .contrast = AutoChoice::On,
       .textSize = 200,
       .saved = "motion = 1|speech = on\ncontrast = high\ntext_size = 200\n"},
      {.file = "motion = 0\nspeech = off\ncontrast = normal\ntext_size = 160\n",
       .motionChosen = true,
       .motion = false,
       .speech = AutoChoice::Off,
       .contrast = AutoChoice::Off,
       .textSize = 150,
       .saved = "motion = 0|speech = off\ncontrast = normal\ntext_size = 150\n"},
      // Nonsense falls back to the system's say and the smallest or largest size.
      {.file = "motion = auto\nspeech = yes\ncontrast = 1\ntext_size = 900\n",
       .motionChosen = false,
       .motion = true,
       .speech = AutoChoice::Auto,
       .contrast = AutoChoice::Auto,
       .textSize = 200,
       .saved = "motion = auto|speech = auto\ncontrast = auto\ntext_size = 200\n"},
      {.file = "text_size = -5\n",
       .motionChosen = false,
       .motion = true,
       .speech = AutoChoice::Auto,
       .contrast = AutoChoice::Auto,
       .textSize = 100,
       .saved = "motion = auto|speech = auto\ncontrast = auto\ntext_size = 100\n"},
  };
  TempDir dir;
  const std::string path = dir / "launcher.ini";
  for (const Case& c : cases) {
    writeFile(path, c.file);
    LauncherSettings s;
    ASSERT_TRUE(s.load(path));
    EXPECT_EQ(s.motionChosen, c.motionChosen) << c.file;
    EXPECT_EQ(s.motion, c.motion) << c.file;
    EXPECT_EQ(s.speech, c.speech) << c.file;
    EXPECT_EQ(s.contrast, c.contrast) << c.file;
    EXPECT_EQ(s.textSize, c.textSize) << c.file;
    // Splits the expected text at "|" into the motion line and the lines that follow update_check.
    const std::string text = s.text(), saved = c.saved, motionLine = saved.substr(0, saved.find('|'));
    EXPECT_NE(text.find(motionLine + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("update_check = 1\n" + saved.substr(saved.find('|') + 1)), std::string::npos) << text;
  }
}

// A duration of 301 digits is written whole, so it reads back as itself.
TEST(LauncherSettings, HugeDurationSurvivesASave) {
  TempDir dir;
  std::string path = dir / "launcher.ini";
  // 1e300 is a finite double. When saved it is written out as all its digits, not in exponent
  // form.
  writeFile(path, "last_build_seconds = 1e300\n");
  LauncherSettings s, again;
  ASSERT_TRUE(s.load(path));
  ASSERT_TRUE(s.save(path));
  ASSERT_TRUE(again.load(path));
  // Exact equality: the written digits must read back to the same double.
  EXPECT_EQ(again.lastBuildSeconds, s.lastBuildSeconds);
}

TEST(VideoSettings, AcceptanceRules) {
  // One key line per case, with the values expected after loading it over the defaults.
  struct Case {
    const char* line;
    int width, height;
    const char* mode;
    int gsScale;
    const char* renderScale;
  };
  // Each line is loaded over the defaults (0x0, windowed, 1, "1").
  const Case cases[] = {
      {"size = 1920 x 1080", 0, 0, "windowed", 1, "1"},
      {"size = 100x100", 0, 0, "windowed", 1, "1"},
      {"size = 160x120", 160, 120, "windowed", 1, "1"},
      {"size = 1280x720 (HD)", 1280, 720, "windowed", 1, "1"},
      {"size = 99999999999x1080", 0, 0, "windowed", 1, "1"},  // beyond an int: rejected
      {"size = 1920x 1080", 1920, 1080, "windowed", 1, "1"},
      {"mode = Fullscreen", 0, 0, "windowed", 1, "1"},
      {"mode = borderless # the monitor", 0, 0, "borderless", 1, "1"},
      {"gs_scale = 9", 0, 0, "windowed", 4, "1"},
      {"gs_scale = 0", 0, 0, "windowed", 1, "1"},
      {"gs_scale = two", 0, 0, "windowed", 1, "1"},
      {"gs_scale = 3x", 0, 0, "windowed", 3, "1"},
      {"render_scale = 0.1", 0, 0, "windowed", 1, "0.1"},
      {"render_scale =", 0, 0, "windowed", 1, "1"},
  };
  TempDir dir;
  // Rules shown by the cases: a space before "x" rejects a size while one after it does not,
  // 100x100 is refused and 160x120 kept, and trailing text after a size is ignored. "Fullscreen"
  // with a capital is rejected, while text after "#" in a mode is stripped. gs_scale 9 becomes 4,
  // 0 and words are rejected, and "3x" reads as 3. An empty render_scale is rejected.
  for (const Case& c : cases) {
    writeFile(dir / "video.ini", std::string("[video]\n") + c.line + "\n");
    VideoSettings v;
    ASSERT_TRUE(v.load(dir / "video.ini"));
    // videoSaved is set whenever the file loads, even when every value in it was rejected.
    EXPECT_TRUE(v.videoSaved);
    EXPECT_EQ(v.width, c.width) << c.line;
    EXPECT_EQ(v.height, c.height) << c.line;
    EXPECT_EQ(v.mode, c.mode) << c.line;
    EXPECT_EQ(v.gsScale, c.gsScale) << c.line;
    EXPECT_EQ(v.renderScale, c.renderScale) << c.line;
  }
}

// Values set before the load survive any line the file gets wrong.
TEST(VideoSettings, RejectedValueKeepsPrevious) {
  TempDir dir;
  writeFile(dir / "video.ini", "size = 1920 x 1080\nmode = Fullscreen\n");
  VideoSettings v;
  v.width = 800;
  v.height = 600;
  v.mode = "borderless";
  ASSERT_TRUE(v.load(dir / "video.ini"));
  EXPECT_EQ(v.width, 800);
  EXPECT_EQ(v.mode, "borderless");
  EXPECT_FALSE(VideoSettings().load(dir / "none.ini"));
}

TEST(VideoSettings, SavedTextCarriesUnknownKeysSorted) {
  TempDir dir;
  std::string path = dir / "video.ini";
  // The input uses a [game] section, an empty value, a ";" comment and an inline "#" note.
  writeFile(path, "[game]\nzeta = last\nframe_rate = 60\nempty_one =\n; own comment\nalpha = first # note\n");
  VideoSettings v;
  ASSERT_TRUE(v.load(path));
  // The Video tab's own step: an unset size is saved as the game's default.
  if (v.width == 0 && v.height == 0) {
    v.width = 640;
    v.height = 448;
  }
  ASSERT_TRUE(v.save(path));
  // The section is written as [video] whatever the file called it. frame_rate has its own place
  // after gs_scale. The other unknown keys follow, sorted by name, with the empty one, the comment
  // and the inline note dropped.
  EXPECT_EQ(readFile(path),
            "# The window (the Video tab of the settings window, F2, writes this file; RA2V_WINDOW_SIZE, "
            "RA2V_WINDOW_MODE,\n"
            "# RA2V_RENDER_SCALE and RA2V_FRAME_RATE override it).\n"
            "# mode: windowed, fullscreen (exclusive) or borderless (the monitor's size). render_scale: the 3D "
            "drawn at\n"
            "# that many times the window's size each way (0.25 to 4). Frame rate is preserved from the in-game "
            "settings.\n"
            "\n"
            "[video]\n"
            "size = 640x448\n"
            "mode = windowed\n"
            "render_scale = 1\n"
            "gs_scale = 1\n"
            "frame_rate = 60\n"
            "alpha = first\n"
            "zeta = last\n");
  VideoSettings again;
  ASSERT_TRUE(again.load(path));
  EXPECT_EQ(again.width, 640);
  EXPECT_EQ(again.height, 448);
}

TEST(VideoSettings, ResolutionChoices) {
  using Sizes = std::vector<std::pair<int, int>>;
  // For 1680x1050, 1440x1080 drops out because 1080 > 1050, and 1920x1080 because 1920 > 1680.
  EXPECT_EQ(VideoSettings::resolutionChoices(1920, 1080),
            (Sizes{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1366, 768}, {1440, 1080},
                   {1600, 900}, {1920, 1080}}));
  EXPECT_EQ(VideoSettings::resolutionChoices(1680, 1050),
            (Sizes{{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1366, 768}, {1600, 900},
                   {1680, 1050}}));
  // A 0x0 screen gives the whole list of 15 sizes, from 640x480 up to 3840x2160.
  Sizes all = VideoSettings::resolutionChoices(0, 0);
  EXPECT_EQ(all.size(), 15u);
  EXPECT_EQ(all.front(), (std::pair<int, int>{640, 480}));
  EXPECT_EQ(all.back(), (std::pair<int, int>{3840, 2160}));
}
