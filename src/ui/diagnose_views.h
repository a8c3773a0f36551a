// The pieces of the screens that say what is wrong and what to do: the
// preflight's findings, a failure's likely cause and the stall notice.
#pragma once
#include "diagnose/failure_cause.h"

struct App;

// The preflight's findings above a button that starts a build; a warning has
// its "Dismiss". Returns whether one of them blocks the build.
bool preflightNotices(App& app, float contentWidth);
// The same, for the one finding that also spoils a disc check (the path's length).
void pathLengthNotice(App& app, float contentWidth);
// "Likely cause: …" with its fix; nothing for FailureCause::None.
void failureCauseNotice(FailureCause cause, float contentWidth);
// "No news from this step for N min. It may be stuck." with "Open the live log",
// while the running step is stalled.
void stallNotice(App& app, float contentWidth);

// The Maintenance tab's "Make a problem report" row; once pressed, the list of
// what goes in, with Save (the view's focus target while the list shows) and
// Cancel, and then where it was saved.
struct ActionRowLayout;
void problemReportRow(App& app, const ActionRowLayout& row, float contentWidth);
