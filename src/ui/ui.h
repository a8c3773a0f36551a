// The launcher's interface, drawn each frame from the App.
#pragma once
#include <string>

struct App;

void drawBackground(double uptime, bool motion);
void drawUi(App& app);
// After a frame: the interface needs more frames to show what happened. Input
// is still queued (the library takes a press and its release one frame each),
// a popup is appearing or its dimming fading in, or a focus change is pending.
bool interfaceSettling(const App& app);

// Pieces of the shell that other screens and checks share.
float tabTextWidth(const char* label);            // a tab label's width in pixels
std::string footerLine(bool updateAvailable);     // "Morvane <version>  ·  <commit>…"
