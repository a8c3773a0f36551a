// The real window on Windows (under Wine in the test runs): what closing it
// leaves loaded. Needs a display (run-tests.sh gives Xvfb).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/window.h"

// SDL loads XInput for the window's gamepads and unloads it when it quits.
// Wine's XInput, unloaded, can leave its device thread running into unmapped
// code: the process crashes after the window closed, and the crash handler
// then keeps it from ending. The launcher holds the library, so closing the
// window leaves it in place (plat/input_library_win32.cpp).
TEST(WindowWin32, ClosingTheWindowKeepsTheGamepadLibraryLoaded) {
  std::string error;
  if (!openWindow("Veyra Launcher", 1120, 760, 1, error)) GTEST_SKIP() << "no window: " << error;
  HMODULE during = GetModuleHandleW(L"XInput1_4.dll");
  closeWindow();
  ASSERT_NE(during, nullptr) << "SDL's gamepad support did not load XInput 1.4";
  EXPECT_EQ(GetModuleHandleW(L"XInput1_4.dll"), during);
}
