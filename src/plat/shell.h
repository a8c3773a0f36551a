// Shell services: the disc-image dialog, opening things with their default
// application, free disk space and the launcher's own path.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Whether the system has a file dialog to show: always on Windows; on Linux
// a desktop portal or zenity, which SDL's dialog needs.
bool hasFileChooser();
// The system's file dialog, shown without holding up the caller: the window
// keeps drawing while it is open, and a dialog that never appears (a
// handheld's game mode has none to show) cannot freeze the launcher. The
// answer lands in the shared record whenever the player gives it; a caller
// that stops waiting drops its reference, and the answer then goes nowhere.
struct FileDialogAnswer {
  std::atomic<bool> done{false};
  std::string path;   // read once done: empty on cancel or failure
  std::string error;  // read once done: why the dialog could not open at all
};
std::shared_ptr<FileDialogAnswer> showFileDialog(void* ownerWindow, const std::string& title,
                                                 const std::string& discImagesLabel, const std::string& allFilesLabel);
void shellOpen(const std::string& target);
uint64_t freeDiskBytes(const std::string& folder);  // 0 on failure
std::string exePath();                              // empty on failure

}  // namespace plat
