// launcher.ini: loading with its forgiving value rules, and the fixed text it is saved as.
#include "settings/launcher_settings.h"

#include <cmath>
#include <cstdio>

#include "plat/text.h"
#include "settings/ini.h"

namespace {
// Sized to the number: a duration the file gave as 1e300 has 301 digits, and
// a fixed buffer cut them, so the next load read another value.
std::string seconds(double v) {
  const int n = std::snprintf(nullptr, 0, "%.0f", v);
  std::string text(size_t(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, "%.0f", v);
  return text;
}

const std::string* find(const IniMap& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// "on" and "off" are the player's; anything else, a missing key included,
// leaves it to the system. `on` names the value for On ("on", or "high").
AutoChoice choiceFrom(const std::string* v, const char* on, const char* off) {
  if (v && *v == on) return AutoChoice::On;
  if (v && *v == off) return AutoChoice::Off;
  return AutoChoice::Auto;
}

const char* choiceText(AutoChoice c, const char* on, const char* off) {
  return c == AutoChoice::On ? on : c == AutoChoice::Off ? off : "auto";
}

// The nearest size the Settings tab offers: a hand-edited 160 becomes 150.
int textSizeFrom(const std::string* v) {
  if (!v) return 100;
  const double asked = plat::parseLeadingNumber(*v);
  int best = 100;
  for (int size : LauncherSettings::kTextSizes)
    if (std::fabs(asked - size) < std::fabs(asked - best)) best = size;
  return best;
}
}  // namespace

bool LauncherSettings::load(const std::string& path) {
  IniMap map;
  // "#" is kept: it is a legal character in a disc image's path.
  if (!IniFile::read(path, map, false)) return false;
  const std::string* v;
  disc = (v = find(map, "disc")) ? *v : std::string();
  language = (v = find(map, "language")) ? *v : std::string();
  // Only "0" turns motion off, as before; "auto" or no key leaves it to the system.
  v = find(map, "motion");
  motionChosen = v && *v != "auto";
  motion = !(v && *v == "0");
  updateCheck = !((v = find(map, "update_check")) && *v == "0");
  buildPending = (v = find(map, "build_pending")) && *v == "1";
  built = (v = find(map, "built")) && *v == "1";
  lastBuildSeconds = (v = find(map, "last_build_seconds")) ? plat::parseLeadingNumber(*v) : 0;
  pendingBuildSeconds = (v = find(map, "pending_build_seconds")) ? plat::parseLeadingNumber(*v) : 0;
  updateRetryAfter = (v = find(map, "update_retry_after")) ? int64_t(plat::parseLeadingNumber(*v)) : 0;
  updateSkip = (v = find(map, "update_skip")) ? *v : std::string();
  rolledBackVersion = (v = find(map, "update_rolled_back")) ? *v : std::string();
  rolledBackAt = (v = find(map, "update_rolled_back_at")) ? int64_t(plat::parseLeadingNumber(*v)) : 0;
  speech = choiceFrom(find(map, "speech"), "on", "off");
  contrast = choiceFrom(find(map, "contrast"), "high", "normal");
  textSize = textSizeFrom(find(map, "text_size"));
  return true;
}

std::string LauncherSettings::text() const {
  auto flag = [](bool b) { return b ? "1" : "0"; };
  std::string t = "# Veyra Launcher's settings (the launcher writes this file).\n[launcher]\n";
  t += "disc = " + disc + "\n";
  t += "language = " + language + "\n";
  t += std::string("motion = ") + (motionChosen ? flag(motion) : "auto") + "\n";
  t += std::string("build_pending = ") + flag(buildPending) + "\n";
  t += std::string("built = ") + flag(built) + "\n";
  t += "last_build_seconds = " + seconds(lastBuildSeconds) + "\n";
  t += "pending_build_seconds = " + seconds(pendingBuildSeconds) + "\n";
  t += std::string("update_check = ") + flag(updateCheck) + "\n";
  if (updateRetryAfter > 0) t += "update_retry_after = " + std::to_string(updateRetryAfter) + "\n";
  if (!updateSkip.empty()) t += "update_skip = " + updateSkip + "\n";
  if (!rolledBackVersion.empty()) {
    t += "update_rolled_back = " + rolledBackVersion + "\n";
    t += "update_rolled_back_at = " + std::to_string(rolledBackAt) + "\n";
  }
  t += std::string("speech = ") + choiceText(speech, "on", "off") + "\n";
  t += std::string("contrast = ") + choiceText(contrast, "high", "normal") + "\n";
  t += "text_size = " + std::to_string(textSize) + "\n";
  return t;
}

bool LauncherSettings::save(const std::string& path) const { return IniFile::writeAtomically(path, text()); }
