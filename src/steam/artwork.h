// The pictures Steam's library shows for the shortcut, drawn by the launcher
// from its own art (the window's background, the ember of its icon, the title
// in its typeface) and written into an account's config/grid/ under the
// shortcut's id: the capsule, the wide capsule, the hero, the logo and the icon.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SteamPicture {
  const char* suffix;  // after the id: "p.png", ".png", "_hero.png", "_logo.png", "_icon.png"
  int width, height;
  bool alpha;  // drawn over a transparent ground
};
extern const std::vector<SteamPicture> kSteamPictures;

// RGBA, top row first.
std::vector<unsigned char> drawSteamPicture(const SteamPicture& picture);
bool writeSteamArtwork(const std::string& gridDir, uint32_t appId, std::string& error);
void removeSteamArtwork(const std::string& gridDir, uint32_t appId);
