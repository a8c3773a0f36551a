// The effective accessibility choices, and speech driven by the frame loop.
#include "access/access.h"

#include <imgui.h>

#include "app/app.h"
#include "app/digest.h"
#include "ui/focus.h"

AccessState::~AccessState() {
  if (reader.joinable()) reader.join();
  plat::closeSpeech(voice);
}

namespace {
bool effective(AutoChoice choice, bool systemAsks) {
  return choice == AutoChoice::On || (choice == AutoChoice::Auto && systemAsks);
}

// The system's answer, or "asks for nothing" while it is not known yet.
plat::SystemAccess systemNow(const App& app) {
  return app.access.systemKnown.load(std::memory_order_acquire) ? app.access.system : plat::SystemAccess{};
}
}  // namespace

bool motionOn(const App& app) {
  return app.settings.motionChosen ? app.settings.motion : !systemNow(app).reducedMotion;
}

bool highContrastOn(const App& app) { return effective(app.settings.contrast, systemNow(app).highContrast); }

bool speechOn(const App& app) { return effective(app.settings.speech, systemNow(app).screenReader); }

void digestAccess(Digest& d, App& app) {
  // The system's answer on contrast and motion arrives after the first frames.
  d.add(app.access.systemKnown.load());
}

void startReadingSystemAccess(App& app) {
  AccessState& a = app.access;
  if (a.reader.joinable()) return;
  a.reader = std::thread([&a] {
    a.system = plat::readSystemAccess();
    a.systemKnown.store(true, std::memory_order_release);
  });
}

void beginAccessFrame(App& app) {
  setHighContrastLook(highContrastOn(app));
  uiTextScale = float(app.settings.textSize) / 100.0f;
  AccessState& a = app.access;
  ImGuiIO& io = ImGui::GetIO();
  if (!speechOn(app)) {
    if (io.UserData == &a.trace) io.UserData = nullptr;
    return;
  }
  if (!io.UserData) io.UserData = &a.trace;
  if (io.UserData == &a.trace) a.trace.entries.clear();
}

void speakFrame(App& app) {
  AccessState& a = app.access;
  if (!speechOn(app)) {
    if (a.voice.handle) plat::closeSpeech(a.voice);
    a.voiceTried = false;
    a.announcer = {};
    return;
  }
  const auto* trace = static_cast<const WidgetTrace*>(ImGui::GetIO().UserData);
  if (!trace) return;
  FrameFacts facts;
  facts.trace = trace;
  facts.focused = focusedEntry(*trace);
  if (app.building) facts.progress = &app.progress;
  facts.whereAmIAsked =
      ImGui::IsKeyPressed(ImGuiKey_F1, false) || ImGui::IsKeyPressed(ImGuiKey_GamepadBack, false);
  const std::string words = announceFrame(a.announcer, facts);
  if (words.empty()) return;
  const char* language = uiFrench ? "fr" : "en";
  if (a.sink) {
    a.sink(words, language);
    return;
  }
  if (!a.voiceTried) {
    a.voiceTried = true;
    a.speechError = {};
    plat::openSpeech(a.voice, a.speechError);
  }
  // A voice that refuses is closed, not asked again each frame; a new choice
  // of the setting tries the service afresh.
  if (!plat::speak(a.voice, words, language, a.speechError)) plat::closeSpeech(a.voice);
}
