// CPU time per frame with the disc picker open on a folder of 10,000 images
// against one of 11, in the same run and window (1280 x 800, the size of a
// handheld's screen), alternating in blocks so that the machine's load falls
// on both alike. Two figures per frame, as bench/ui/frame_time.cpp has them:
// the interface's own work on this thread, and the whole process's CPU (under
// Xvfb that includes the software rasteriser).
// Usage: picker_frame_time_posix [frames per folder] [work folder]   (under a display)
#include <time.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../demo/picker_folder.h"
#include "app/app.h"
#include "app/window.h"
#include "plat/text.h"
#include "ui/disc_picker.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Samples {
  std::vector<double> ui, whole;
};

// `frames` frames of the picker on `folder`, the focus moved one row a frame
// so that every frame has something new to draw, as a held key would.
void run(App& app, const std::string& folder, int frames, Samples& out) {
  discPickerEnter(app.discPicker, folder);
  while (app.discPicker.reading) {
    SDL_Delay(5);
    pollDiscPicker(app.discPicker, plat::nowSeconds());
  }
  app.discPicker.open = true;
  for (int i = 0; i < frames + 10; ++i) {
    const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID), p0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    pollWindowEvents();
    beginFrame();
    drawBackground(3.0, false);
    drawUi(app);
    const double t1 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    presentFrame(std::string());
    const double p1 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    if (i >= 10) {  // the first frames open the popup and bake glyphs
      out.ui.push_back(t1 - t0);
      out.whole.push_back(p1 - p0);
    }
    const std::vector<plat::FolderEntry>& rows = app.discPicker.entries;
    if (!rows.empty()) {
      app.discPicker.focusName = rows[size_t(i) % std::min<size_t>(rows.size(), 12)].name;
      app.discPicker.focusPending = true;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 100;
  const fs::path work = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "veyra-bench-picker";
  const fs::path big = work / "big", small = work / "small";
  if (!fs::exists(big / "Disc 1.iso")) makePickerFolder(big, 10000);
  if (!fs::exists(small / "Disc 1.iso")) makePickerFolder(small, 11);
  std::string error;
  if (!openWindow("Veyra Launcher", 1280, 800, 1.0f, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  resetDarkColors();
  loadFonts();
  App app;
  app.stage = NoDisc;
  app.settings.motion = false;
  app.discPicker.places = plat::discPlaces();
  Samples bigSamples, smallSamples;
  for (int block = 0; block < 4; ++block) {
    run(app, plat::pathToUtf8(small), frames / 4, smallSamples);
    run(app, plat::pathToUtf8(big), frames / 4, bigSamples);
  }
  closeWindow();
  const double bu = median(bigSamples.ui), su = median(smallSamples.ui);
  const double bw = median(bigSamples.whole), sw = median(smallSamples.whole);
  std::printf("%d frames a folder, picker at 1280 x 800, median CPU per frame\n", int(bigSamples.ui.size()));
  std::printf("%-28s %10s %10s %8s\n", "figure", "11 files", "10,000", "ratio");
  std::printf("%-28s %8.3f ms %8.3f ms %8.2f\n", "interface (this thread)", su * 1e3, bu * 1e3, bu / su);
  std::printf("%-28s %8.3f ms %8.3f ms %8.2f\n", "whole frame (process CPU)", sw * 1e3, bw * 1e3, bw / sw);
  return 0;
}
