// What the disc picker knows and does, apart from drawing: reading folders and
// places on threads of their own, the rows a listing gives, finding a row by
// its first letters, and the texts of sizes.
//
// Index: reading on threads · entering a folder and taking the results in ·
// rows and finding · sizes and names
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/app.h"
#include "plat/text.h"
#include "ui/disc_picker.h"

// ---------------------------------------------------------------- reading on threads

// A listing under way. The thread owns a share of the job: a listing the
// player has left behind finishes into a job nobody reads any more.
struct FolderReadJob {
  std::vector<std::string> candidates;  // listed in turn until one can be read
  bool homeLast = false;                // then home, as the places have it
  std::string focus;                    // the row to focus once listed
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;
  bool ok = false;
  std::string folder, error;
  std::vector<plat::FolderEntry> entries;
};

struct PlacesReadJob {
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::vector<plat::Place> places;
};

namespace {

constexpr const char* kParentRow = "..";

void readFolders(FolderReadJob& job, const DiscPickerSources::ListFolder& listFolder,
                 const std::function<std::vector<plat::Place>()>& places) {
  std::vector<std::string> candidates = job.candidates;
  std::vector<plat::FolderEntry> entries;
  std::string error, firstError;
  bool ok = false;
  std::string folder;
  auto tryFolder = [&](const std::string& f) {
    error.clear();
    ok = listFolder(f, entries, error);
    if (ok) folder = f;
    else if (firstError.empty()) firstError = error;
    return ok;
  };
  for (const std::string& c : candidates)
    if (tryFolder(c)) break;
  if (!ok && job.homeLast) {
    const std::vector<plat::Place> all = places();
    std::string home = all.empty() ? plat::exeDir() : all.front().path;
    for (const plat::Place& p : all)
      if (p.kind == plat::PlaceKind::Home) home = p.path;
    tryFolder(home);
    if (!ok) folder = home;
  }
  if (!ok && folder.empty() && !candidates.empty()) folder = candidates.front();
  std::lock_guard<std::mutex> lock(job.mutex);
  job.ok = ok;
  job.folder = folder;
  job.error = ok ? std::string() : firstError.empty() ? error : firstError;
  job.entries = std::move(entries);
  job.done = true;
  job.doneSignal.notify_all();
}

// The read threads, kept so that whoever tears the process down can let
// them end first (a read left running into the exit touches what the exit
// has already destroyed), and joined once they have ended rather than
// detached at their start: the threads library under Wine has been seen to
// start a thread detached at once with its argument already gone.
struct ReadThread {
  std::thread thread;
  bool ended = false;  // under ReadThreads::mutex
};
struct ReadThreads {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::shared_ptr<ReadThread>> threads;
};
ReadThreads& readThreads() {
  static auto* threads = new ReadThreads;  // never destroyed: a late thread may still mark itself ended
  return *threads;
}

// Joins the threads that have ended; those still reading stay.
void joinEndedReads(ReadThreads& threads) {
  std::vector<std::shared_ptr<ReadThread>> ended;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);
    auto still = std::stable_partition(threads.threads.begin(), threads.threads.end(),
                                       [](const std::shared_ptr<ReadThread>& t) { return !t->ended; });
    ended.assign(still, threads.threads.end());
    threads.threads.erase(still, threads.threads.end());
  }
  for (const std::shared_ptr<ReadThread>& t : ended)
    if (t->thread.joinable()) t->thread.join();
}

// Runs `work` on a thread of its own; on a system that will not start one, here.
void runOnReadThread(const std::function<void()>& work) {
  ReadThreads& threads = readThreads();
  joinEndedReads(threads);
  auto record = std::make_shared<ReadThread>();
  auto tracked = [&threads, record, work] {
    work();
    std::lock_guard<std::mutex> lock(threads.mutex);
    record->ended = true;
    threads.ended.notify_all();
  };
  bool started = true;
  {
    std::lock_guard<std::mutex> lock(threads.mutex);  // on the list before it can say it ended
    try {
      record->thread = std::thread(tracked);
      threads.threads.push_back(record);
    } catch (const std::system_error&) {
      started = false;
    }
  }
  if (!started) tracked();
}

template <class Job>
bool waitDone(Job& job, double seconds) {
  std::unique_lock<std::mutex> lock(job.mutex);
  return job.doneSignal.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return job.done; });
}

void startReading(DiscPicker& picker, std::vector<std::string> candidates, bool homeLast, const std::string& focus) {
  auto job = std::make_shared<FolderReadJob>();
  job->candidates = std::move(candidates);
  job->homeLast = homeLast;
  job->focus = focus;
  picker.read = job;
  picker.reading = true;
  picker.readingSince = plat::nowSeconds();
  picker.folder = job->candidates.empty() ? std::string() : job->candidates.front();
  picker.error.clear();
  picker.listed.clear();
  picker.entries.clear();
  picker.focusPending = false;
  picker.selected.clear();
  runOnReadThread(
      [job, list = picker.sources.listFolder, places = picker.sources.places] { readFolders(*job, list, places); });
  waitDone(*job, picker.sources.quickWait);
  pollDiscPicker(picker, plat::nowSeconds());
}

void startPlaces(DiscPicker& picker, double now, double wait) {
  auto job = std::make_shared<PlacesReadJob>();
  picker.placesRead = job;
  picker.placesReadAt = now;
  runOnReadThread([job, places = picker.sources.places] {
    std::vector<plat::Place> read = places();
    std::lock_guard<std::mutex> lock(job->mutex);
    job->places = std::move(read);
    job->done = true;
    job->doneSignal.notify_all();
  });
  if (wait > 0) waitDone(*job, wait);
}

void focusRow(DiscPicker& picker, const std::string& name) {
  picker.focusName = name;
  picker.selected = name;
  picker.focusPending = !name.empty();
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Digits in groups of three: "1,023" in English, "1 023" in French.
std::string grouped(uint64_t n, bool french) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += french ? ' ' : ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- entering a folder and taking the results in

std::vector<std::string> discPickerStartFolders(const App& app) {
  std::vector<std::string> out;
  for (const std::string& disc : {app.discCheckImage, app.settings.disc})
    // The disc may have gone, and its folder with it: the nearest folder still there.
    for (std::string folder = plat::parentFolder(disc); !folder.empty(); folder = plat::parentFolder(folder))
      if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(folder);
  return out;
}

void discPickerEnter(DiscPicker& picker, const std::string& folder, const std::string& focusName) {
  picker.editingPath = false;
  startReading(picker, {folder}, false, focusName);
}

void openDiscPicker(App& app) {
  DiscPicker& picker = app.discPicker;
  picker.open = true;
  picker.editingPath = false;
  picker.typed.clear();
  startPlaces(picker, plat::nowSeconds(), picker.sources.quickWait);
  startReading(picker, discPickerStartFolders(app), true, {});
}

void closeDiscPicker(App& app) { app.discPicker.open = false; }

void discPickerChoose(App& app, const std::string& path) {
  closeDiscPicker(app);
  app.startDiscCheck(path);
}

void pollDiscPicker(DiscPicker& picker, double now) {
  if (picker.read) {
    FolderReadJob& job = *picker.read;
    std::unique_lock<std::mutex> lock(job.mutex);
    if (job.done) {
      picker.folder = job.folder;
      picker.error = job.error;
      picker.listed = std::move(job.entries);
      const std::string focus = job.focus;
      lock.unlock();
      picker.read.reset();
      picker.reading = false;
      discPickerFilter(picker);
      bool found = false;
      for (const plat::FolderEntry& e : picker.entries) found = found || e.name == focus;
      focusRow(picker, found                                       ? focus
                       : !picker.entries.empty()                   ? picker.entries.front().name
                       : plat::parentFolder(picker.folder).empty() ? std::string()
                                                                   : kParentRow);
    }
  }
  if (picker.placesRead) {
    PlacesReadJob& job = *picker.placesRead;
    std::unique_lock<std::mutex> lock(job.mutex);
    if (job.done) {
      if (job.places.size() != picker.places.size() ||
          !std::equal(job.places.begin(), job.places.end(), picker.places.begin(),
                      [](const plat::Place& a, const plat::Place& b) {
                        return a.kind == b.kind && a.path == b.path && a.label == b.label;
                      }))
        picker.places = std::move(job.places);
      lock.unlock();
      picker.placesRead.reset();
    }
  }
  // A medium plugged in or pulled shows within a few seconds; a drive that
  // takes long to answer is never asked twice at once.
  if (picker.open && !picker.placesRead && now - picker.placesReadAt >= picker.sources.placesEvery)
    startPlaces(picker, now, 0);
}

bool discPickerWaitForReads(double seconds) {
  ReadThreads& threads = readThreads();
  bool allEnded;
  {
    std::unique_lock<std::mutex> lock(threads.mutex);
    allEnded = threads.ended.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
      return std::all_of(threads.threads.begin(), threads.threads.end(),
                         [](const std::shared_ptr<ReadThread>& t) { return t->ended; });
    });
  }
  joinEndedReads(threads);
  return allEnded;
}

bool discPickerBusy(const DiscPicker& picker) { return picker.open && (picker.reading || picker.placesRead); }

bool discPickerStuck(const DiscPicker& picker, double now) {
  return picker.reading && now - picker.readingSince >= picker.sources.stuckAfter;
}

size_t discPickerDigest(const DiscPicker& picker, double now) {
  size_t d = std::hash<std::string>{}(picker.folder);
  auto add = [&](size_t v) { d ^= v + 0x9e3779b97f4a7c15ULL + (d << 6) + (d >> 2); };
  add(picker.open);
  add(picker.reading);
  add(discPickerStuck(picker, now));
  add(picker.entries.size());
  add(std::hash<std::string>{}(picker.error));
  for (const plat::Place& p : picker.places) add(std::hash<std::string>{}(p.path + '\n' + p.label));
  return d;
}

// ---------------------------------------------------------------- rows and finding

void discPickerFilter(DiscPicker& picker) {
  picker.entries.clear();
  for (const plat::FolderEntry& e : picker.listed)
    if ((picker.showHidden || !e.hidden) && (e.folder || isDiscImageName(e.name))) picker.entries.push_back(e);
}

int discPickerFind(const DiscPicker& picker, const std::string& typed, int from) {
  const std::u32string want = plat::nameKey(typed);
  const int n = int(picker.entries.size());
  if (want.empty() || n == 0) return -1;
  for (int k = 0; k < n; ++k) {
    const int i = ((from % n) + n + k) % n;
    if (plat::nameKey(picker.entries[size_t(i)].name).starts_with(want)) return i;
  }
  return -1;
}

// ---------------------------------------------------------------- sizes and names

bool isDiscImageName(const std::string& name) {
  if (name.size() < 5) return false;
  const std::string end = lowerAscii(name.substr(name.size() - 4));
  return end == ".iso" || end == ".bin" || end == ".cue";
}

std::string sizeText(uint64_t bytes, bool french) {
  if (bytes < 1024)
    return grouped(bytes, french) + (french ? (bytes < 2 ? " octet" : " octets") : (bytes == 1 ? " byte" : " bytes"));
  static const char* const units[2][4] = {{"KB", "MB", "GB", "TB"}, {"Ko", "Mo", "Go", "To"}};
  double v = double(bytes) / 1024;
  int unit = 0;
  while (v >= 1024 && unit < 3) {
    v /= 1024;
    ++unit;
  }
  // One decimal while it tells something; a value that rounds up to the next unit moves there.
  char number[32];
  if (v < 9.95) {
    std::snprintf(number, sizeof number, "%.1f", v);
  } else if (std::llround(v) >= 1024 && unit < 3) {
    std::snprintf(number, sizeof number, "%.1f", 1.0);
    ++unit;
  } else {
    return grouped(uint64_t(std::llround(v)), french) + " " + units[french][unit];
  }
  std::string text = number;
  if (french) std::replace(text.begin(), text.end(), '.', ',');
  return text + " " + units[french][unit];
}
