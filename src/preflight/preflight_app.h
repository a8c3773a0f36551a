// The preflight for this App's release: measured on demand, kept for a few
// seconds (the screens ask every frame), and asked before every build.
#pragma once
#include <vector>

#include "preflight/preflight.h"

struct App;

// How long a measurement stays good: free space changes while the player tidies up.
constexpr double kPreflightFreshSeconds = 5;

// The facts of this machine and release folder, measured now.
MachineFacts measureMachine(const App& app);
// The findings, measured again when older than kPreflightFreshSeconds or when `fresh`.
const std::vector<PreflightFinding>& preflightFindings(App& app, bool fresh = false);
// The first finding that stops a build; null when none does.
const PreflightFinding* blockingFinding(App& app, bool fresh = false);
// What the screens show: the blocking findings and the warnings not dismissed.
std::vector<PreflightFinding> shownFindings(App& app);
void dismissFinding(App& app, PreflightId id);
