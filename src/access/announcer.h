// What the launcher says aloud, and when. Speech follows the picture: each
// drawn frame's widget record (the title, the focused item, notices and live
// lines) is compared with the last one spoken, and only what changed is said,
// in the screen's own words. So a new screen speaks its title once, a focus
// move speaks the item it lands on, an outcome speaks as it appears, and a
// frame drawn again with nothing new says nothing.
#pragma once
#include <string>
#include <vector>

#include "ui/style.h"

struct BuildProgress;

struct Announcer {
  std::string title;                // the screen's title as last spoken
  std::string focus;                // the focused item as last spoken
  std::vector<std::string> shown;   // notices and live lines on screen in the last frame
  int runningStep = -1;             // the preparation's step last announced
  int quarter = 0;                  // the last quarter of the preparation announced
};

// The facts of one drawn frame beside its widget record.
struct FrameFacts {
  const WidgetTrace* trace = nullptr;
  const WidgetTrace::Entry* focused = nullptr;  // the item holding the focus, if drawn
  const BuildProgress* progress = nullptr;      // while a preparation runs
  bool whereAmIAsked = false;                   // F1 or the gamepad's view button
};

// The words to say for this frame, in the interface's language; empty when
// nothing changed. Updates `announcer` to what is now said.
std::string announceFrame(Announcer& announcer, const FrameFacts& facts);

// An item as a screen reader names it: "Play, button"; "Windowed, selected,
// 1 of 3"; "Background motion: off, switch".
std::string describeItem(const WidgetTrace& trace, const WidgetTrace::Entry& item);
