// When the frame loop draws, decided without a window.
#include <gtest/gtest.h>

#include "app/frame_pacing.h"
#include "app/window.h"

namespace {

PaceFacts idleAt(double now, size_t digest = 1) {
  PaceFacts f;
  f.now = now;
  f.view = WindowView::Focused;
  f.digest = digest;
  return f;
}

// Draws what the pacer asks for, from `now` on, with frames `frameSeconds`
// long; returns how many frames were drawn before it asked for none.
int drawWhileDue(FramePacer& p, double& now, double frameSeconds, bool events, int limit = 50) {
  int frames = 0;
  for (; frames < limit; ++frames) {
    PaceFacts f = idleAt(now);
    f.events = events && frames == 0;
    double wait = 0;
    if (!frameDue(p, f, wait)) return frames;
    frameDrawn(p, now, f.digest, false, false);
    now += frameSeconds;
  }
  return frames;
}

}  // namespace

// After input the loop draws a fixed number of frames however slow they are:
// the library takes a press and its release in two frames, and a popup opened
// by the click shows a frame later.
TEST(FramePacing, InputIsFollowedByFramesNotSeconds) {
  for (double frameSeconds : {1.0 / 60, 0.3, 2.0}) {
    SCOPED_TRACE(frameSeconds);
    FramePacer p;
    double now = 0, wait = 0;
    ASSERT_TRUE(frameDue(p, idleAt(now), wait));  // the first frame
    frameDrawn(p, now, 1, false, false);
    now += frameSeconds;
    EXPECT_FALSE(frameDue(p, idleAt(now), wait));
    EXPECT_EQ(wait, kIdleWait);  // idle: the longest wait, and no frame
    EXPECT_EQ(drawWhileDue(p, now, frameSeconds, true), FramePacer::kSettleFrames);
  }
}

// While the interface settles (input queued, a popup appearing, a focus to
// land) frames go on; a changed picture draws once; a hidden window none.
TEST(FramePacing, SettlingDigestAndHiddenWindow) {
  FramePacer p;
  double wait = 0;
  ASSERT_TRUE(frameDue(p, idleAt(0), wait));
  frameDrawn(p, 0, 1, false, true);  // settling
  for (int i = 0; i < 5; ++i) {      // for five more frames
    ASSERT_TRUE(frameDue(p, idleAt(0.1 * i), wait)) << i;
    frameDrawn(p, 0.1 * i, 1, false, true);
  }
  double now = 1;
  EXPECT_EQ(drawWhileDue(p, now, 0.5, false), FramePacer::kSettleFrames);  // then the usual few
  EXPECT_FALSE(frameDue(p, idleAt(2), wait));
  EXPECT_TRUE(frameDue(p, idleAt(2, 2), wait));  // the picture moved on
  frameDrawn(p, 2, 2, false, false);
  EXPECT_FALSE(frameDue(p, idleAt(3, 2), wait));
  PaceFacts moving = idleAt(5, 2);
  moving.motion = true;
  EXPECT_TRUE(frameDue(p, moving, wait));
  frameDrawn(p, 5, 2, true, false);
  moving.now = 5.005;
  EXPECT_FALSE(frameDue(p, moving, wait));
  EXPECT_NEAR(wait, 1.0 / 60 - 0.005, 1e-6);  // until the next frame of the animation
  PaceFacts hidden = idleAt(6, 3);
  hidden.view = WindowView::NotShown;
  hidden.events = true;
  EXPECT_FALSE(frameDue(p, hidden, wait));
}
