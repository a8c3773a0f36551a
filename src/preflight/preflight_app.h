// The preflight for this App's release: measured at each turn of the frame
// loop once the last measure is a few seconds old, again before every build,
// and kept in the App so the screens only read it.
#pragma once
#include <vector>

#include "preflight/preflight.h"

struct App;

// How long a measurement stays good: free space changes while the player tidies up.
constexpr double kPreflightFreshSeconds = 5;

// The facts of this machine and release folder, measured now.
MachineFacts measureMachine(const App& app);
// Measures again when the findings are older than kPreflightFreshSeconds, or
// when `fresh`; returns them.
const std::vector<PreflightFinding>& refreshPreflight(App& app, bool fresh = false);
// The first kept finding that stops a build; null when none does.
const PreflightFinding* blockingFinding(const App& app);
// What the screens show: the blocking findings and the warnings not dismissed.
std::vector<PreflightFinding> shownFindings(const App& app);
void dismissFinding(App& app, PreflightId id);
