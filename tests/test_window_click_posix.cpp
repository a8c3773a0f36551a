// The real window on a big screen, drawn by the real frame loop: one click and
// nothing else must be enough. Needs an X display of 3840 x 2160 (run under
// xvfb-run -s "-screen 0 3840x2160x24"); skipped on a smaller one.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/app.h"
#include "app/frame_loop.h"
#include "app/window.h"
#include "plat/text.h"
#include "selftest/selftest.h"
#include "ui/ui.h"

namespace {

// Ends the loop from outside, as closing the window would, after the click had
// all the time it could want. A close request draws no frame of its own.
Uint32 SDLCALL closeLater(void*, SDL_TimerID, Uint32) {
  SDL_Event e{};
  e.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&e);
  return 0;
}

}  // namespace

// At 3840 x 2160 with the largest scale and the background still, frames take
// long; a click whose press and release arrive together is still taken, and
// the picker it opens is drawn, with no other input to wake the loop.
TEST(WindowClick, OneClickOpensThePickerOnABigScreen) {
  if (plat::getEnv("DISPLAY").empty()) GTEST_SKIP() << "no display";
  if (!SDL_Init(SDL_INIT_VIDEO)) GTEST_SKIP() << SDL_GetError();
  const SDL_DisplayMode* mode = SDL_GetDesktopDisplayMode(SDL_GetPrimaryDisplay());
  if (!mode || mode->w < 3840 || mode->h < 2160) GTEST_SKIP() << "the screen is smaller than 3840 x 2160";
  // No system dialog to wait for: "Select your disc image…" opens the launcher's picker.
  plat::setEnv("SDL_FILE_DIALOG_DRIVER", "none");
  std::string error;
  ASSERT_TRUE(openWindow("Veyra Launcher", 980, 700, 3, error)) << error;
  resetDarkColors();
  loadFonts();
  EXPECT_GT(uiScale, 2.9f);
  {
    App app;
    app.stage = NoDisc;
    app.settings.motion = false;
    app.settings.updateCheck = false;
    Selftest clicker;
    ImGui::GetIO().UserData = &clicker.trace;
    ImVec2 at(-1, -1);
    // The self-test draws every frame while it has steps; the click is its
    // last step, so from the click on the loop draws only when it decides to.
    clicker.steps.push_back({"find the button", [&](App&, double elapsed) {
                               for (const auto& e : clicker.trace.entries)
                                 if (e.clickable && e.text == "Select your disc image…")
                                   at = ImVec2((e.min.x + e.max.x) / 2, (e.min.y + e.max.y) / 2);
                               if (elapsed < 1 || at.x < 0) return false;
                               int count = 0;
                               SDL_Window** windows = SDL_GetWindows(&count);
                               if (count > 0) SDL_WarpMouseInWindow(windows[0], at.x, at.y);
                               SDL_free(windows);
                               return true;
                             }});
    clicker.steps.push_back({"click", [&](App&, double elapsed) {
                               if (elapsed < 0.5) return false;  // the pointer's move has been drawn
                               int count = 0;
                               SDL_Window** windows = SDL_GetWindows(&count);
                               const SDL_WindowID id = count > 0 ? SDL_GetWindowID(windows[0]) : 0;
                               SDL_free(windows);
                               for (bool down : {true, false}) {
                                 SDL_Event e{};
                                 e.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
                                 e.button.windowID = id;
                                 e.button.which = 1;  // a mouse, not a finger
                                 e.button.button = SDL_BUTTON_LEFT;
                                 e.button.down = down;
                                 e.button.clicks = 1;
                                 e.button.x = at.x;
                                 e.button.y = at.y;
                                 SDL_PushEvent(&e);
                               }
                               SDL_AddTimer(12000, closeLater, nullptr);
                               return true;
                             }});
    runFrameLoop(app, &clicker, plat::nowSeconds());
    ImGui::GetIO().UserData = nullptr;
    EXPECT_TRUE(clicker.finished());
    EXPECT_TRUE(app.discPicker.open);
    // Drawn, not only asked for: the picker's window was in the last frame.
    ASSERT_GT(GImGui->OpenPopupStack.Size, 0);
    ASSERT_NE(GImGui->OpenPopupStack.back().Window, nullptr);
    EXPECT_TRUE(GImGui->OpenPopupStack.back().Window->Active);
    EXPECT_FALSE(GImGui->ActiveId != 0) << "the button was left held";
  }
  closeWindow();
  plat::setEnv("SDL_FILE_DIALOG_DRIVER", "");
}
