// The stall watch: a running build step that has said nothing for much longer
// than it ever takes is probably stuck, and the player should hear so rather
// than watch a step that runs for ever.
#pragma once
#include "prepare/progress.h"

// No step is called stuck before this many seconds of silence.
constexpr double kStallFloorSeconds = 300;

struct StallWatch {
  double lastNewsAt = 0;  // monotonic seconds of the last output line
  bool stalled = false;
  double floorSeconds = kStallFloorSeconds;  // shortened by tests only
};

// The silence after which a step whose usual duration is `learnedSeconds` counts as stuck.
double stallLimit(double learnedSeconds, double floorSeconds);
// A build run starts: nothing said yet, nothing stuck.
void resetStallWatch(StallWatch& watch, double now);
// Called on every poll of a running build: `news` says whether output came
// since the last poll. Returns true in the poll where the step becomes stuck.
bool watchForStall(StallWatch& watch, const BuildProgress& progress, bool news, double now, double learnedSeconds);
// How long the running step has been silent.
double silentSeconds(const StallWatch& watch, double now);
// The running step's share of the last whole preparation, or 0 before any.
double learnedStepSeconds(const BuildProgress& progress, double lastBuildSeconds);
