// When the frame loop draws: the decision alone, without a window, so the
// tests can run the launcher's screens exactly as often as the loop would.
//
// A frame is drawn after any window event, and then for at least
// kSettleFrames more: the library takes a press and its release in two
// frames, a popup appears a frame after it is opened, a focus asked for lands
// a frame later. The count is in frames, not seconds, so a slow frame cannot
// end it early. The interface keeps it going while it is still settling.
// Otherwise a frame is drawn when the picture's digest changed, and at the
// frame rate while something moves by itself.
#pragma once
#include <cstddef>

enum class WindowView;

struct FramePacer {
  static constexpr int kSettleFrames = 3;
  int owed = 0;           // frames still to draw after input or settling
  double lastFrame = -1;  // start of the last drawn frame, in seconds
  bool moving = false;    // the last frame had something that moves by itself
  size_t shownDigest = 0;
  bool drawnOnce = false;
};

// What the loop knows at one turn.
struct PaceFacts {
  double now = 0;
  bool events = false;        // window events came in since the last turn
  bool selftestStep = false;  // a self-test step ran: its screen is checked each frame
  WindowView view{};
  size_t digest = 0;
  bool motion = false;        // the background moves
  bool activityRuns = false;  // something runs that can change the picture on its own
};

// Seconds of waiting with nothing to look at.
constexpr double kIdleWait = 1.0;  // at most: what is shown is never older than this
constexpr double kActivityPoll = 0.05;

// Whether to draw a frame now; when not, `wait` is how long to wait for events.
bool frameDue(FramePacer& pacer, const PaceFacts& facts, double& wait);
// After a frame started at `start` was drawn from the picture `digest`:
// `moving`, something on it moves by itself; `settling`, the interface still
// has input queued, a popup appearing or a focus to land.
void frameDrawn(FramePacer& pacer, double start, size_t digest, bool moving, bool settling);
