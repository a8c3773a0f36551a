// The launcher's own disc-image picker, for a desktop without a file dialog
// and for a player holding a gamepad: a modal listing folders and disc images
// (.iso, .bin, .cue) with their sizes, the places to start from on its side.
//
// Entry points: openDiscPicker(App&) shows it (App::chooseDiscImage calls it);
// drawDiscPicker(App&) draws it each frame from drawUi; pollDiscPicker takes
// in what the threads read, from the frame loop (and from the drawing, so a
// frame never shows less than is known). A chosen image goes to
// App::startDiscCheck, as the system dialog's answer does.
//
// Folders and places are read on threads of their own: a stuck network mount
// or a drive spinning up holds only that thread, and the window says so and
// lets the player go elsewhere. Every row is a focusable item, so keyboard and
// gamepad navigation drive it; letters typed jump to a name, Page Up/Down and
// the shoulders jump a page, Home and End to either end; Backspace goes up a
// folder and Escape closes it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/listing.h"

struct App;
struct FolderReadJob;
struct PlacesReadJob;

// Where the picker's facts come from and how long it waits for them; tests
// put in slow or changing sources and shorter times.
struct DiscPickerSources {
  using ListFolder = std::function<bool(const std::string&, std::vector<plat::FolderEntry>&, std::string&)>;
  ListFolder listFolder = plat::listFolder;
  std::function<std::vector<plat::Place>()> places = plat::discPlaces;
  double quickWait = 0.1;  // a folder that answers within this shows at once, without "Reading the folder…"
  double stuckAfter = 5;   // a folder that has not answered in this long is called stuck
  double placesEvery = 3;  // the places are read again this often while the picker is open
};

struct DiscPicker {
  bool open = false;                       // shown from the next drawn frame until closed
  std::string folder;                      // the folder listed, or being read
  std::vector<plat::FolderEntry> listed;   // everything it holds, in order
  std::vector<plat::FolderEntry> entries;  // the rows: subfolders and disc images, hidden ones when showHidden
  bool showHidden = false;
  std::string error;        // the system's reason when the folder could not be read
  bool reading = false;     // the folder's listing has not come back yet
  double readingSince = 0;  // plat::nowSeconds() when it was asked for
  std::shared_ptr<FolderReadJob> read;
  std::vector<plat::Place> places;
  std::shared_ptr<PlacesReadJob> placesRead;
  double placesReadAt = -1e9;  // when the places were last asked for
  std::string selected;        // name of the row last clicked or focused; ".." is the parent row
  std::string focusName;       // the row that takes the focus on the next frame
  bool focusPending = false;
  std::string typed;  // letters typed to find a name, kept while they come quickly
  double typedAt = -1e9;
  bool editingPath = false;  // the path line is a field the player types a folder into
  std::string pathText;      // its text while editing
  DiscPickerSources sources;
};

void openDiscPicker(App& app);
void closeDiscPicker(App& app);
// Starts reading `folder` into the picker; on failure the error shows and the
// parent row still leads out. `focusName` names the row to focus, empty for the first.
void discPickerEnter(DiscPicker& picker, const std::string& folder, const std::string& focusName = {});
// Takes in a listing or places that came back; asks for the places again when due.
void pollDiscPicker(DiscPicker& picker, double now);
// Waits up to `seconds` for every folder or places read still running, of
// this picker or one closed before; false when some are still running.
bool discPickerWaitForReads(double seconds);
// Whether the picker waits for a thread (the frame loop then looks again soon).
bool discPickerBusy(const DiscPicker& picker);
// A listing asked for more than `stuckAfter` ago that has not come back.
bool discPickerStuck(const DiscPicker& picker, double now);
// What the picker shows that a thread or the clock can change, for the frame loop's digest.
size_t discPickerDigest(const DiscPicker& picker, double now);
// The rows again from the listing, after showHidden changed.
void discPickerFilter(DiscPicker& picker);
// The row `typed` leads to, searching from row `from` on and wrapping: the
// first whose name starts with the letters, case and accents folded; -1 for none.
int discPickerFind(const DiscPicker& picker, const std::string& typed, int from);
// Closes the picker and starts the disc check on `path`, when one may start.
void discPickerChoose(App& app, const std::string& path);
void drawDiscPicker(App& app);

// Whether a file name ends in .iso, .bin or .cue, in any case.
bool isDiscImageName(const std::string& name);
// "4.2 GB", "700 MB", "512 bytes" / "4,2 Go", "700 Mo", "512 octets".
std::string sizeText(uint64_t bytes, bool french);
// The folders the picker tries to start in, in order: the last disc's and its
// parents. Home comes after them, found by the thread that reads them.
std::vector<std::string> discPickerStartFolders(const App& app);
