// What the launcher has worked out about trouble, kept in the App: the
// preflight's findings, the likely cause of the last failed build or disc
// check, and the stall watch of the running build.
#pragma once
#include "diagnose/failure_cause.h"
#include "preflight/preflight.h"
#include "prepare/stall.h"

struct Diagnosis {
  PreflightState preflight;
  FailureCause buildCause = FailureCause::None;
  FailureCause discCause = FailureCause::None;
  StallWatch stall;
};
