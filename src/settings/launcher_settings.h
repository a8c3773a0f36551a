// launcher.ini: what the launcher remembers between runs.
#pragma once
#include <cstdint>
#include <string>

// A choice the player can leave to the system: "auto" follows what the
// system asks for (a running screen reader, high contrast, less motion).
enum class AutoChoice { Auto, On, Off };

struct LauncherSettings {
  std::string disc;
  std::string language;
  bool motion = true;
  // False until the player picks motion on or off: until then the system's
  // request for less motion decides. Stored as "motion = auto".
  bool motionChosen = false;
  bool buildPending = false;
  bool built = false;
  double lastBuildSeconds = 0;
  double pendingBuildSeconds = 0;
  bool updateCheck = true;
  // The release service asked to wait: no automatic check before this time
  // (seconds since 1970; 0 = none).
  int64_t updateRetryAfter = 0;
  // A version the launcher went back from: never offered again by itself,
  // only through "Check for updates". Empty = none.
  std::string updateSkip;
  // The last update gone back from, and when (seconds since 1970; 0 = never).
  std::string rolledBackVersion;
  int64_t rolledBackAt = 0;
  AutoChoice speech = AutoChoice::Auto;    // read the interface aloud
  AutoChoice contrast = AutoChoice::Auto;  // On: the high-contrast look
  int textSize = 100;                      // percent of the display's own scale, kTextSizes

  static constexpr int kTextSizes[] = {100, 125, 150, 175, 200};

  bool load(const std::string& path);
  bool save(const std::string& path) const;
  std::string text() const;
};
