// When the frame loop draws.
#include "app/frame_pacing.h"

#include <algorithm>

#include "app/window.h"

namespace {

// Frame periods with something moving on screen: the cap while the window has
// the focus, slower behind other windows.
constexpr double kFocusedPeriod = 1.0 / 60;
constexpr double kUnfocusedPeriod = 1.0 / 15;

}  // namespace

bool frameDue(FramePacer& p, const PaceFacts& f, double& wait) {
  if (f.events) p.owed = std::max(p.owed, FramePacer::kSettleFrames);
  wait = f.activityRuns ? kActivityPoll : kIdleWait;
  if (f.selftestStep || !p.drawnOnce) return true;
  if (f.view == WindowView::NotShown) return false;
  if (p.owed > 0 || f.digest != p.shownDigest) return true;
  if (f.motion || p.moving) {
    const double period = f.view == WindowView::Focused ? kFocusedPeriod : kUnfocusedPeriod;
    const double due = p.lastFrame + period - f.now;
    if (due <= 0.002) return true;  // the rest of the period is paced precisely by presentFrame
    wait = std::min(wait, due);
  }
  return false;
}

void frameDrawn(FramePacer& p, double start, size_t digest, bool moving, bool settling) {
  p.owed = std::max(p.owed - 1, 0);
  if (settling) p.owed = std::max(p.owed, FramePacer::kSettleFrames);
  // Periods run from frame start to frame start: counted from the end, a
  // frame's own drawing time would lengthen them (10 instead of 15 frames a
  // second behind other windows when a frame takes 30 ms).
  p.lastFrame = start;
  p.moving = moving;
  p.shownDigest = digest;
  p.drawnOnce = true;
}
