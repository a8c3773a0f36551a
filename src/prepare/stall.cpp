// The stall watch's rules.
#include "prepare/stall.h"

#include <algorithm>

// Three times the learned duration, never below the floor: with the 300-second floor, a step
// learned at 200 seconds is stuck after 600 seconds of silence, and one learned at 40 seconds, or
// not learned (0), after 300.
double stallLimit(double learnedSeconds, double floorSeconds) { return std::max(floorSeconds, 3 * learnedSeconds); }

void resetStallWatch(StallWatch& watch, double now) {
  watch.lastNewsAt = now;
  watch.stalled = false;
}

bool watchForStall(StallWatch& watch, const BuildProgress& progress, bool news, double now, double learnedSeconds) {
  if (news || progress.runningStep() < 0) {
    // Between steps the script is busy starting the next one: that is not silence.
    if (news) watch.lastNewsAt = now;
    watch.stalled = false;
    return false;
  }
  const bool was = watch.stalled;
  watch.stalled = now - watch.lastNewsAt >= stallLimit(learnedSeconds, watch.floorSeconds);
  // True only in the poll where stalled turns on, so a caller hears of each silence once.
  return watch.stalled && !was;
}

double silentSeconds(const StallWatch& watch, double now) { return std::max(0.0, now - watch.lastNewsAt); }

double learnedStepSeconds(const BuildProgress& progress, double lastBuildSeconds) {
  const int running = progress.runningStep();
  if (running < 0 || !(lastBuildSeconds > 0)) return 0;
  double total = 0;
  for (const BuildStep& step : progress.steps) total += step.weight;
  // The running step's weight over the sum of all weights, times the last whole build: a weight of
  // 2 out of 8 with a 400-second last build gives 100 seconds.
  return total > 0 ? lastBuildSeconds * progress.steps[size_t(running)].weight / total : 0;
}
