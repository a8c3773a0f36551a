// Headless commands about the player's own things: backing the saves up,
// putting a backup back, and the game in Steam's library.
#pragma once

struct App;
struct Options;

// Runs the one such command the options name; returns the exit code.
int runPlayerCommand(App& app, const Options& options);
