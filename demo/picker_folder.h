// A big folder of disc images with the names players give them, for the
// picker's pictures and its frame-time bench: numbers that sort naturally,
// accents, five other scripts (two of them right to left), names too long for
// a row, hidden images and files that are no disc images. The images are
// sparse: their sizes cost no disk.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>

#include "plat/text.h"

inline void makePickerFolder(const std::filesystem::path& dir, int images) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  auto touch = [&](const std::string& name, uintmax_t size) {
    const fs::path p = dir / plat::pathFromUtf8(name);
    if (FILE* f = plat::openFile(plat::pathToUtf8(p), "wb")) std::fclose(f);
    std::error_code ec;
    fs::resize_file(p, size, ec);
  };
  for (int i = 1; i <= 12; ++i) fs::create_directories(dir / plat::pathFromUtf8("Collection " + std::to_string(i)));
  for (const char* folder : {"Émulation", "Документы", "東京", "עברית", "العربية"})
    fs::create_directories(dir / plat::pathFromUtf8(folder));
  for (int i = 0; i < images; ++i) {
    const std::string n = std::to_string(i / 8 + 1);
    const char* const patterns[] = {"Disc %s.iso",
                                    "disc %s (USA).bin",
                                    "Édition spéciale %s.iso",
                                    "Игра %s.iso",
                                    "Δίσκος %s.cue",
                                    "ゲーム ディスク %s.iso",
                                    "משחק %s.iso",
                                    "Emberfall - The Long Road Home - Collector's Edition - Disc %s (USA) (Rev 1).bin"};
    char name[256];
    std::snprintf(name, sizeof name, patterns[i % 8], n.c_str());
    touch(name, (uintmax_t(i) * 7919 % 4000 + 1) << 20);
  }
  for (const char* other : {".backup.iso", "notes.txt", "readme.md", "لعبة.iso"}) touch(other, 4096);
}
