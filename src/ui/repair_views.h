// The Maintenance tab's file check: "Check the launcher's files", what it
// found, and "Repair" when anything is missing or changed.
#pragma once

struct App;
struct ActionRowLayout;

void fileCheckRows(App& app, const ActionRowLayout& row);
