// What the player asked of their whole system for seeing and moving less:
// a screen reader running, high contrast, less motion. The launcher follows
// these where its own settings are left on "auto".
#pragma once

namespace plat {

struct SystemAccess {
  bool screenReader = false;   // a screen reader runs now
  bool highContrast = false;   // the system's high-contrast look is on
  bool reducedMotion = false;  // the player asked for fewer animations
};

// Asks the system. Windows: SystemParametersInfo. POSIX: the desktop's
// settings portal (and GNOME's keys behind it), the accessibility bus's
// screen-reader flag, and a running Orca. It can wait on the session bus for
// up to about a second, so it is called off the frame-loop thread; anything
// it cannot reach reads as "not asked for".
SystemAccess readSystemAccess();

}  // namespace plat
