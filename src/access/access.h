// Seeing and moving less: the launcher's speech, contrast, text size and
// motion, each the player's choice or, left on "auto", the system's. The
// frame loop calls the three functions at the bottom; everything else reads
// the effective choices through the three questions.
#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "access/announcer.h"
#include "plat/access.h"
#include "plat/speech.h"
#include "ui/style.h"

struct App;

struct AccessState {
  // What the system asks for, read once at start off the frame-loop thread
  // (the session bus can keep a caller waiting); `system` is read only
  // after `systemKnown`.
  plat::SystemAccess system;
  std::atomic<bool> systemKnown{false};
  std::thread reader;

  plat::SpeechVoice voice;
  bool voiceTried = false;
  plat::SpeechError speechError;  // why the speech service cannot be used; None when it can
  Announcer announcer;
  WidgetTrace trace;  // the frame's widget record, when no test or self-test holds one
  // Where speech goes instead of the system's voice (tests): text, language.
  std::function<void(const std::string&, const char*)> sink;

  AccessState() = default;
  AccessState(const AccessState&) = delete;
  AccessState& operator=(const AccessState&) = delete;
  ~AccessState();
};

// The effective choices: the player's where given, else the system's.
bool motionOn(const App& app);
bool highContrastOn(const App& app);
bool speechOn(const App& app);

// Starts asking the system (once, at start).
void startReadingSystemAccess(App& app);
// Before a frame is drawn: applies contrast and text size, and makes sure the
// widgets record what speech needs.
void beginAccessFrame(App& app);
// After the frame is drawn: says what changed on it.
void speakFrame(App& app);
