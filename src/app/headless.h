// Headless commands: checking a disc, preparing and playing the game, and
// reporting what the launcher knows, from a terminal or a script, through the
// same App operations the window uses. Plain lines in the launcher's language
// by default, one JSON object per line with --json.
#pragma once
#include <string>
#include <vector>

struct App;
struct Options;

// Exit codes of the headless commands.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;    // a rejected disc, a failed build, a crashed game
constexpr int kExitUsage = 2;     // bad usage, missing release items, nothing to prepare or play
constexpr int kExitBusy = 3;      // another launcher holds the release folder
constexpr int kExitStopped = 130; // stopped by Ctrl+C or another stop request

// Runs the command the options name; returns the exit code.
int runHeadless(const Options& options);

// What --status --json prints for this App, as one line.
std::string statusJsonLine(App& app);
// The usage error for these options, or empty when they name one valid command.
std::string headlessUsageError(const Options& options);
// Reads "WIDTHxHEIGHT" (digits only, at least 160 x 120); false otherwise.
bool parseVideoSize(const std::string& text, int& width, int& height);
