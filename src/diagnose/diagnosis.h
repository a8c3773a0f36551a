// What the launcher has worked out about trouble, kept in the App: the
// preflight's findings, the likely cause of the last failed build or disc
// check, the stall watch of the running build and the problem report in hand.
#pragma once
#include "diagnose/failure_cause.h"
#include "diagnose/problem_report.h"
#include "preflight/preflight.h"
#include "prepare/stall.h"

struct Diagnosis {
  PreflightState preflight;
  FailureCause buildCause = FailureCause::None;
  FailureCause discCause = FailureCause::None;
  StallWatch stall;
  // The problem report the Maintenance tab shows before saving it.
  struct ReportDraft {
    bool open = false;
    std::vector<ReportMember> members;
    std::string savedPath, error;
  } report;
};
