// Reading the interface aloud and the high-contrast look: what a frame's
// widget record turns into as speech, and the contrast of every colour pair
// of the look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/announcer.h"
#include "prepare/progress.h"
#include "ui/palette.h"
#include "ui/style.h"
#include "ui/views.h"
#include "ui_harness.h"

namespace {

WidgetTrace::Entry item(const char* text, TraceRole role, float y = 0, bool selected = false, bool enabled = true) {
  WidgetTrace::Entry e;
  e.text = text;
  e.role = role;
  e.clickable = role == TraceRole::Button || role == TraceRole::Link || role == TraceRole::Pill ||
                role == TraceRole::Switch;
  e.selected = selected;
  e.enabled = enabled;
  e.min = ImVec2(0, y);
  e.max = ImVec2(10, y + 10);
  return e;
}

// One frame of the record, and which of its entries holds the focus (-1: none).
struct Frame {
  std::vector<WidgetTrace::Entry> entries;
  int focused = -1;
  bool whereAmI = false;
  const char* expect;
};

}  // namespace

// Each frame says only what changed: a new screen its title, a focus move the
// item, an outcome as it appears; the same frame again says nothing.
TEST(Announcer, SaysWhatChangedOnce) {
  UiGlobalsGuard globals;
  uiFrench = false;
  const auto welcome = item("Welcome", TraceRole::Heading);
  const auto select = item("Select your disc image…", TraceRole::Button, 100);
  const auto settings = item("Settings", TraceRole::Pill, 10, false);
  const auto play = item("Play", TraceRole::Pill, 10, true);
  const auto refused = item("This file is not a PS2 disc image.", TraceRole::Notice, 50);
  const auto windowed = item("Windowed", TraceRole::Pill, 200, true);
  const auto full = item("Full screen", TraceRole::Pill, 200);
  const auto borderless = item("Borderless window", TraceRole::Pill, 200);
  const auto motion = item("Background motion: off", TraceRole::Switch, 200);
  const auto stop = item("Stop", TraceRole::Button, 300, false, false);
  const Frame frames[] = {
      {{welcome, select}, 1, false, "Welcome. Select your disc image…, button"},
      {{welcome, select}, 1, false, ""},
      {{welcome, play, settings, select}, 2, false, "Settings, 2 of 2"},
      {{welcome, refused, select}, 2, false, "This file is not a PS2 disc image. Select your disc image…, button"},
      {{welcome, refused, select}, 2, false, ""},
      {{item("Settings", TraceRole::Heading), windowed, full, borderless, motion}, 1,
       false, "Settings. Windowed, selected, 1 of 3"},
      {{item("Settings", TraceRole::Heading), windowed, full, borderless, motion}, 4, false,
       "Background motion: off, switch"},
      {{item("Settings", TraceRole::Heading), windowed, full, borderless, motion}, 4, true,
       "Settings. Background motion: off, switch"},
      {{item("Preparing the game", TraceRole::Heading), item("Elapsed 1 min · about 3 min left", TraceRole::TimeLeft),
        stop},
       2, false, "Preparing the game. Stop, button, unavailable"},
      {{item("Preparing the game", TraceRole::Heading), item("Elapsed 1 min · about 3 min left", TraceRole::TimeLeft),
        stop},
       2, true, "Elapsed 1 min · about 3 min left"},
  };
  Announcer a;
  for (const Frame& f : frames) {
    WidgetTrace trace;
    trace.entries = f.entries;
    FrameFacts facts;
    facts.trace = &trace;
    facts.focused = f.focused >= 0 ? &trace.entries[size_t(f.focused)] : nullptr;
    facts.whereAmIAsked = f.whereAmI;
    EXPECT_EQ(announceFrame(a, facts), f.expect);
  }
}

// A preparation speaks each step as it starts and each quarter, once, in the
// interface's language.
TEST(Announcer, PreparationMilestonesInTheInterfaceLanguage) {
  UiGlobalsGuard globals;
  uiFrench = true;
  BuildProgress p;
  p.reset(0);
  WidgetTrace trace;
  trace.entries = {item("Préparation du jeu", TraceRole::Heading)};
  FrameFacts facts;
  facts.trace = &trace;
  facts.progress = &p;
  Announcer a;
  std::vector<std::string> said;
  auto say = [&](const std::string& line) {
    if (!line.empty()) p.feed(line, 1);
    said.push_back(announceFrame(a, facts));
  };
  say("");
  say("PROGRESS " + p.steps[0].key);
  say("PERCENT 50");
  say("DONE " + p.steps[0].key);
  say("PROGRESS " + p.steps[1].key);
  say("");
  ASSERT_EQ(said.size(), 6u);
  EXPECT_EQ(said[0], "Préparation du jeu");
  EXPECT_EQ(said[1], stepLabel(p.steps[0].key));
  EXPECT_EQ(said[3], "");
  EXPECT_EQ(said[4].rfind(stepLabel(p.steps[1].key), 0), 0u) << said[4];
  EXPECT_EQ(said[5], "");
  WidgetTrace pills;
  pills.entries = {item("Plein écran", TraceRole::Pill, 0, true), item("Fenêtré", TraceRole::Pill)};
  EXPECT_EQ(describeItem(pills, pills.entries[0]), "Plein écran, sélectionné, 1 sur 2");
}

// Every colour of the high-contrast look against what it is drawn on: text
// and lines on black at 7:1, white text on each dark fill at 7:1, the dark
// text of the bright primary button on it at 7:1, and the focus ring at 3:1
// against black and every fill.
TEST(HighContrast, EveryPairReachesItsRatio) {
  const uint32_t black = 0x000000, white = 0xFFFFFF;
  uint32_t ring = 0;
  for (const HighContrastColour& c : highContrastTable())
    if (c.bright == c.dark && c.bright != black && contrastRatio(c.bright, black) > 10) ring = c.bright;
  for (const HighContrastColour& c : highContrastTable()) {
    SCOPED_TRACE(testing::Message() << std::hex << c.normal);
    if (c.bright != black) {
      EXPECT_GE(contrastRatio(c.bright, black), 7.0);
    }
    if (contrastRatio(c.dark, black) < 7) {
      EXPECT_GE(contrastRatio(white, c.dark), 7.0);  // a dark fill carries white text
      EXPECT_GE(contrastRatio(ring, c.dark), 3.0);
    } else {
      EXPECT_GE(contrastRatio(black, c.dark), 7.0);  // a bright fill carries black text
    }
  }
  // Lines keep at least half their brightness: an outline at the faintest
  // alpha that is drawn still stands out 3:1 from black.
  setHighContrastLook(true);
  const ShownColour faintest = contrastColour(kOutlineBlue, 0.3f);
  const auto half = uint32_t(255 * faintest.alpha);
  EXPECT_GE(contrastRatio(half << 16 | half << 8 | half, black), 3.0);
  EXPECT_EQ(contrastColour(kAccentBlue, 0.05f).alpha, 0.0f);  // glows are gone
  setHighContrastLook(false);
  EXPECT_EQ(contrastColour(kAccentBlue, 0.05f).rgb, kAccentBlue);
}
