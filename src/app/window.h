// The launcher's single window: SDL3 start-up, the OpenGL 3.3 core context,
// Dear ImGui with its back ends, the UI scale, the fonts, the capped frame
// cycle and the read-back for screenshots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ImFont;
extern ImFont* uiFont;
extern ImFont* monoFont;

struct ScaleInput {
  float requested = 0;       // <= 0: automatic
  float displayScale = 0;    // the primary display's content scale; <= 0 unknown
  int desktopWidth = 0;      // 0: the desktop mode is unknown
  int desktopHeight = 0;
  int baseWidth = 1120, baseHeight = 760;
  int minWidth = 980, minHeight = 700;  // the smallest window at scale 1
};
struct ScaleResult {
  float scale = 1;
  int width = 0, height = 0;
  // The smallest size the window may be made: never more than the desktop's
  // usable area, so a small desktop (1280 x 720) still fits the window.
  int minWidth = 0, minHeight = 0;
};
// The UI scale and window size rule, pure so it can be tested on its own.
ScaleResult computeScale(const ScaleInput& in);

// The start-up failure's text: `what`, then the library's reason, without the
// system's own words for "no error" that some reasons end in ("...: Success.").
std::string startFailureText(const std::string& what, const std::string& reason);

bool openWindow(const std::string& title, int baseWidth, int baseHeight, float requestedScale, std::string& error);
// The scale the window's display asks for, in the window's own units; 0 without a window.
float windowContentScale();
// Re-lays the window for a display scale (when the scale was not fixed on the
// command line): the UI scale by the first-size rule against the window's
// display, the minimum size, the window's size in proportion, the fonts and
// the style. Called between frames when the display's scale changes; returns
// whether anything changed.
bool followDisplayScale(float contentScale);
// The window's minimum size is set by openWindow from computeScale's result.
void setMinimumWindowSize(int width, int height);
// Resets Dear ImGui's colours to its dark preset (before loadFonts).
void resetDarkColors();
void loadFonts();
// `sawEvents` (optional) tells whether any event at all was handled: the
// picture may have changed.
bool pollWindowEvents(bool* sawEvents = nullptr);
// Returns whether an event is pending; the event stays queued.
bool waitWindowEvent(double seconds);
// What the window can show now: nothing (hidden, minimised or fully covered),
// or a picture with or without the keyboard focus.
enum class WindowView { NotShown, Unfocused, Focused };
WindowView windowView();
// How many frames were presented since the window opened (for the benches).
uint64_t presentedFrames();
void beginFrame();
void presentFrame(const std::string& screenshotPath);
void hideWindow();
void showWindow();
// Out of the taskbar or from behind other windows, as a second launcher of
// the same release asks; where the system allows it (a Wayland compositor
// may only mark the window as wanting attention).
void bringWindowForward();
// The OpenGL context's vendor, renderer and version texts; empty before the
// window opens (and in the headless commands, which open none).
struct GlIdentity {
  std::string vendor, renderer, version;
};
GlIdentity glIdentity();
// Each display's name, size and scale; nothing before the window opens.
std::vector<std::string> displayDescriptions();
int windowPixelWidth();
int windowPixelHeight();
int desktopWidth();
int desktopHeight();
void* nativeWindowHandle();
void closeWindow();

// A virtual gamepad for the self-test: plugged in like a player's, read
// through the same back end. Buttons are SDL's gamepad button numbers.
bool attachVirtualGamepad(std::string& error);
void setVirtualGamepadButton(int button, bool down);
