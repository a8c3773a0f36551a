// The Maintenance tab's rows for the player's own things: the save backups
// (made now, or one put back from a list) and the game in Steam's library;
// and the words for what those did, which the headless commands print too.
#pragma once
#include <string>

#include "saves/backups.h"
#include "steam/steam_library.h"

struct App;
struct ActionRowLayout;

// The four rows, drawn in the Maintenance tab's column, and the restore list
// when it is open.
void drawSavesRows(App& app, const ActionRowLayout& row);
void drawSteamRows(App& app, const ActionRowLayout& row);

// What an outcome says, in the current language; empty for None.
std::string savesOutcomeText(const SavesOutcome& outcome);
std::string steamOutcomeText(const SteamOutcome& outcome);
// One backup as the list shows it: date, time, version, size and why it was made.
std::string backupLine(const BackupInfo& backup);
