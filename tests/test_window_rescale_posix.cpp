// The real window following a change of its display's scale, without a
// restart. Needs a display (run-tests.sh gives Xvfb).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "app/app.h"
#include "app/window.h"
#include "plat/text.h"
#include "ui/ui.h"

// A scale change re-lays the window: the UI scale by the first-size rule for
// the window's display, the minimum size, the window in proportion, the fonts
// loaded again at the new size; the next frame draws with them. The event
// itself, sent as the window system would, brings the scale back to the
// display's own.
TEST(WindowRescale, DisplayScaleChangeRelaysTheWindow) {
  if (plat::getEnv("DISPLAY").empty() && plat::getEnv("WAYLAND_DISPLAY").empty()) GTEST_SKIP() << "no display";
  std::string error;
  ASSERT_TRUE(openWindow("Veyra Launcher", 1120, 760, 0, error)) << error;
  resetDarkColors();
  loadFonts();
  {
    App app;
    app.stage = NoDisc;
    auto frame = [&] {
      pollWindowEvents();
      beginFrame();
      drawUi(app);
      presentFrame("");
    };
    frame();
    const float before = uiScale;
    const float displayScale = windowContentScale();
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    ASSERT_EQ(count, 1);
    SDL_Window* window = windows[0];
    SDL_free(windows);
    int w0 = 0, h0 = 0;
    SDL_GetWindowSize(window, &w0, &h0);

    ASSERT_TRUE(followDisplayScale(displayScale * 2));
    ScaleInput in;
    in.displayScale = displayScale * 2;
    in.desktopWidth = desktopWidth();
    in.desktopHeight = desktopHeight();
    const ScaleResult rule = computeScale(in);
    EXPECT_FLOAT_EQ(uiScale, rule.scale);
    EXPECT_GT(uiScale, before);
    int minW = 0, minH = 0;
    SDL_GetWindowMinimumSize(window, &minW, &minH);
    EXPECT_EQ(minW, rule.minWidth);
    EXPECT_EQ(minH, rule.minHeight);
    SDL_SyncWindow(window);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_GT(w, w0);
    EXPECT_GT(h, h0);
    ASSERT_NE(uiFont, nullptr);
    EXPECT_FLOAT_EQ(uiFont->LegacySize, 20 * uiScale);  // loaded again at the new size
    EXPECT_FLOAT_EQ(ImGui::GetStyle().FontSizeBase, 20 * uiScale);
    EXPECT_FALSE(followDisplayScale(displayScale * 2));  // the same scale again changes nothing
    frame();
    frame();

    // The window system's own event: the display still asks for its scale.
    SDL_Event e{};
    e.type = SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED;
    e.window.windowID = SDL_GetWindowID(window);
    ASSERT_TRUE(SDL_PushEvent(&e));
    frame();
    EXPECT_FLOAT_EQ(uiScale, before);
    EXPECT_FLOAT_EQ(uiFont->LegacySize, 20 * before);
    SDL_GetWindowMinimumSize(window, &minW, &minH);
    in.displayScale = displayScale;
    EXPECT_EQ(minW, computeScale(in).minWidth);
    frame();
  }
  closeWindow();
  uiScale = 1;
}
