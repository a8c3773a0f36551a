// The file check as the window and the headless commands run it, and the
// repair it leads to: this same version's signed archive, downloaded and
// installed through the update (update/update_install.h), which allows the
// same version for a repair only. The player's files, build/ and game/ are
// never listed, so a repair leaves them as they are.
//
// The window's check runs on a thread of its own: hashing a release of a few
// hundred megabytes takes seconds. It counts as an exclusive activity
// (app/activity.h): it reads the files an update replaces.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "repair/file_check.h"

struct App;

enum class FileCheckStage { Idle, Checking, Done, Failed };

struct FileCheckJob {
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<size_t> filesDone{0};
  bool ok = false;  // the rest is the thread's until `finished`
  FileCheck result;
  std::string error;
};

struct RepairState {
  FileCheckStage stage = FileCheckStage::Idle;
  FileCheck result;        // Done: what is missing or changed
  std::string error;       // Failed: what could not be read, as the system said
  bool repairNow = false;  // --repair: repair at once when the check finds damage
  std::shared_ptr<FileCheckJob> job;
  std::thread thread;
};

// Starts the check on a thread, when no exclusive activity runs.
void startFileCheck(App& app);
// Takes in the check's result once it is finished; with repairNow, starts the repair.
void pollFileCheck(App& app);
// Whether the last check found anything missing or changed.
bool filesDamaged(const RepairState& repair);
// Downloads this version's signed archive again and installs it.
void startRepair(App& app);
// Stops a check under way and waits for its thread.
void stopFileCheck(RepairState& repair);
// The repair's release tag: releases are tagged "v" and their version.
std::string repairTag(const std::string& version);
