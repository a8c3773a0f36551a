// What the window shows, folded into one number: the frame loop draws again
// when it changes. Everything that can change the picture without a window
// event (an activity moving on, a file appearing or vanishing) goes in; what
// changes only through clicks and keys need not, since those are events.
//
// Each activity, and each view that shows what is on disk, adds its own fields
// through one function defined next to its code. A new activity writes one
// such function and lists it in kDigestParts (digest.cpp).
#pragma once
#include <cstddef>
#include <functional>

struct App;

struct Digest {
  size_t value = 0;
  template <class T>
  void add(const T& v) {
    value ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (value << 6) + (value >> 2);
  }
};

// The parts, each defined beside what it covers.
void digestShell(Digest& d, App& app);           // ui/shell.cpp: the stage, the tab, the popups, the language
void digestDiscCheck(Digest& d, App& app);       // prepare/disc_check.cpp
void digestBuild(Digest& d, App& app);           // prepare/build_runner.cpp
void digestGame(Digest& d, App& app);            // game/game_run.cpp
void digestReleaseInfo(Digest& d, App& app);     // update/release_info.cpp
void digestUpdateCheck(Digest& d, App& app);     // update/update_check.cpp
void digestUpdateInstall(Digest& d, App& app);   // update/update_install.cpp
void digestPlayTab(Digest& d, App& app);         // ui/play_tab.cpp: the disc's presence, free space, the game's files
void digestMaintenanceTab(Digest& d, App& app);  // ui/maintenance_tab.cpp: the log folders, the user folder
void digestAccess(Digest& d, App& app);          // access/access.cpp: the system's contrast and motion
void digestDiagnosis(Digest& d, App& app);       // diagnose/diagnosis.cpp: findings, causes, the stall, the report
void digestRepair(Digest& d, App& app);          // repair/repair.cpp: the file check's progress and result

// All the parts together.
size_t pictureDigest(App& app);
