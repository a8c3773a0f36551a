// Keyboard and gamepad focus: the view's target, the hand-over when the
// focused item goes, Enter on the screen's main button, and the ring.
//
// Index
//   State ........ the targets of this frame and the last, a pending hand-over
//   Taking ....... giving an item the focus while it is being drawn
//   Per frame .... beginFocusFrame, endFocusFrame, focusSettling
//   Per item ..... focusTarget, defaultButton, focusableItem
//   The ring ..... drawFocusRing, focusedEntry
#include "ui/focus.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/window.h"
#include "ui/palette.h"

namespace {

// ---- State

// The ring's measures at scale 1, and how long a hand-over may wait.
struct FocusMeasures {
  float gap = 3, line = 2, glow = 0.09f, maxRadius = 16;
  float glide = 18;  // how fast the ring follows a move: rate per second
  // Frames a hand-over waits for its item before the view's target gets it,
  // and before the first item of the top window does (the target disabled).
  int itemFrames = 2, targetFrames = 4;
};
constexpr FocusMeasures kF;

struct ItemRef {
  ImGuiID id = 0;
  ImGuiWindow* window = nullptr;
};

struct FocusState {
  ImGuiContext* context = nullptr;    // the state belongs to this context's windows
  int frameCount = 0;                 // the context's frame count at the last beginFocusFrame
  ItemRef target, targetBefore;       // the view's target this frame, and the last one named
  ItemRef defaultNow, defaultBefore;  // the button Enter presses, this frame and the last
  ImGuiID handTo = 0;                 // takes the focus when next drawn
  bool toTarget = false;              // the view's target takes the focus when next drawn
  bool initTopWindow = false;         // the first item of the top window takes it next frame
  int waiting = 0;                    // frames the focus has been nowhere
  ItemRef outsidePopups;              // the last focused item outside popups
  bool popupBefore = false;           // a popup was open at the end of the last frame
  bool gamepad = false;
  ImRect ringShown;  // where the ring was drawn last; empty when it was not
};
FocusState f;

// A view under an open popup leaves the focus to the popup.
bool onTop(ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  if (g.OpenPopupStack.empty()) return true;
  const ImGuiWindow* top = g.OpenPopupStack.back().Window;
  return top && window->RootWindow == top->RootWindow;
}

bool lastItemDisabled() { return (GImGui->LastItemData.ItemFlags & ImGuiItemFlags_Disabled) != 0; }

// ---- Taking

// The item just drawn takes the focus now, while the frame's items are drawn,
// so the library keeps it.
void take(ImGuiID id, ImGuiWindow* window) {
  ImGuiContext& g = *GImGui;
  // A move or a search for a first item still under way would land after this one and win.
  if (g.NavMoveSubmitted || g.NavMoveScoringItems) ImGui::NavMoveRequestCancel();
  g.NavInitRequest = false;
  g.NavInitResult.ID = 0;
  ImGui::SetFocusID(id, window);
  g.NavIdIsAlive = true;  // drawn just now, before it had the focus
  if (f.gamepad) {
    g.NavCursorVisible = true;
    g.NavHighlightItemUnderNav = true;
  }
  ImGui::ScrollToItem(ImGuiScrollFlags_KeepVisibleEdgeY);
  f.handTo = 0;
  f.toTarget = false;
  f.initTopWindow = false;
}

}  // namespace

// ---- Per frame

void beginFocusFrame() {
  ImGuiContext& g = *GImGui;
  // A context made where a destroyed one was (the tests make one each) has
  // the same address: its frame count starting over tells it apart.
  if (f.context != &g || g.FrameCount < f.frameCount) f = {.context = &g};
  f.frameCount = g.FrameCount;
  // A frame under a list that is not ours names no target: the last one stays.
  if (f.target.id != 0) f.targetBefore = f.target;
  f.target = {};
  f.defaultBefore = f.defaultNow;
  f.defaultNow = {};
  if (f.initTopWindow) {
    // Asked before any item is drawn, so the library finds one in this frame.
    f.initTopWindow = false;
    ImGuiWindow* top = g.CurrentWindow->RootWindow;
    if (!g.OpenPopupStack.empty() && g.OpenPopupStack.back().Window) top = g.OpenPopupStack.back().Window;
    if (g.NavWindow != top) ImGui::FocusWindow(top);
    if (g.NavWindow == top) ImGui::NavInitWindow(top, true);
  }

  // Enter presses the default button. Once the player has moved the focus
  // (the cursor shows) the library presses the focused item itself; a mouse
  // click leaves no visible cursor, and the item it clicked must not be
  // pressed again by Enter.
  if (g.NavCursorVisible || g.ActiveId != 0 || f.defaultBefore.id == 0) return;
  if (!ImGui::IsKeyPressed(ImGuiKey_Enter, false) && !ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)) return;
  // A popup without a default button of its own (What's new) must not let
  // Enter reach the screen's button under it.
  const bool inPopup = f.defaultBefore.window->RootWindow->Flags & ImGuiWindowFlags_Popup;
  if (!inPopup && ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) return;
  if (g.NavWindow != f.defaultBefore.window) ImGui::FocusWindow(f.defaultBefore.window);
  g.NavId = f.defaultBefore.id;
  g.NavCursorVisible = true;
  g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = f.defaultBefore.id;
  g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
}

void endFocusFrame(bool gamepad) {
  ImGuiContext& g = *GImGui;
  f.gamepad = gamepad;
  const bool popupOpen = !g.OpenPopupStack.empty();
  const bool popupClosed = f.popupBefore && !popupOpen;
  f.popupBefore = popupOpen;
  // With no pointer on screen the player must always see where they are.
  if (gamepad) g.NavCursorVisible = true;
  // A move, or the search for a popup's first item, lands in the next frame.
  // A gamepad move from an item as wide as its window (a list row) clears the
  // focused item while the move is scored.
  if (g.NavMoveScoringItems || g.NavInitRequest) return;
  if (g.NavId != 0 && g.NavIdIsAlive) {
    if (!popupOpen) f.outsidePopups = {g.NavId, g.NavWindow};
    f.handTo = 0;
    f.toTarget = false;
    f.waiting = 0;
    return;
  }
  // The focus is nowhere (Escape cleared it), or on an item no longer drawn.
  // With the mouse, or after Escape from the keyboard, it stays nowhere: the
  // cursor hides, and the next Tab starts again from the top.
  const bool vanished = g.NavId != 0;
  if (!gamepad && !(vanished && g.NavCursorVisible)) {
    if (g.NavId != 0 && g.NavWindow) g.NavWindow->NavLastIds[g.NavLayer] = 0;
    g.NavId = 0;
    g.NavCursorVisible = false;
    f.waiting = 0;
    return;
  }
  // Otherwise it goes somewhere the player sees: a closed list hands it back
  // to the item that opened it (the library leaves it nowhere when the list
  // was opened from the card's region), anything else to the view's target.
  ++f.waiting;
  if (popupClosed && f.outsidePopups.id != 0) {
    f.handTo = f.outsidePopups.id;
    f.waiting = 1;
  } else if (f.handTo == 0 || f.waiting > kF.itemFrames) {
    f.handTo = 0;
    f.toTarget = true;
  }
  if (popupClosed) f.outsidePopups = {};
  if (f.waiting > kF.targetFrames) f.initTopWindow = true;
}

bool focusSettling() {
  const ImGuiContext& g = *GImGui;
  return f.handTo != 0 || f.toTarget || f.initTopWindow || g.NavInitRequest || g.NavMoveSubmitted ||
         g.NavMoveScoringItems || g.NavNextActivateId != 0;
}

// ---- Per item

void focusTarget() {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  if (!onTop(window)) return;
  const ImGuiID id = ImGui::GetItemID();
  f.target = {id, window};
  if (lastItemDisabled()) return;
  // A view that appears, or a target handed the focus.
  if (id != f.targetBefore.id || f.toTarget) take(id, window);
}

void defaultButton() {
  focusTarget();
  f.defaultNow = {ImGui::GetItemID(), GImGui->CurrentWindow};
}

void focusableItem() {
  ImGuiContext& g = *GImGui;
  if (f.handTo == 0 || ImGui::GetItemID() != f.handTo || lastItemDisabled() || !onTop(g.CurrentWindow)) return;
  take(f.handTo, g.CurrentWindow);
}

void requestFocusTarget() { f.toTarget = true; }

// ---- The ring

const WidgetTrace::Entry* focusedEntry(const WidgetTrace& trace) {
  ImGuiContext& g = *GImGui;
  if (!g.NavWindow || !g.NavId || !g.NavIdIsAlive) return nullptr;
  const ImRect r = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[g.NavLayer]);
  for (const auto& e : trace.entries)
    if (e.clickable && std::fabs(e.min.x - r.Min.x) < 1 && std::fabs(e.min.y - r.Min.y) < 1) return &e;
  return nullptr;
}

void drawFocusRing(bool shown) {
  ImGuiContext& g = *GImGui;
  if (!shown || !g.NavCursorVisible || !g.NavWindow || g.NavId == 0 || !g.NavIdIsAlive) {
    f.ringShown = ImRect();
    return;
  }
  const float s = uiScale;
  const ImRect target = ImGui::WindowRectRelToAbs(g.NavWindow, g.NavWindow->NavRectRel[g.NavLayer]);
  if (f.ringShown.GetWidth() <= 0) {
    f.ringShown = target;
  } else {
    const float k = 1.0f - std::exp(-kF.glide * g.IO.DeltaTime);
    f.ringShown.Min = ImLerp(f.ringShown.Min, target.Min, k);
    f.ringShown.Max = ImLerp(f.ringShown.Max, target.Max, k);
    const float apart = std::fabs(f.ringShown.Min.x - target.Min.x) + std::fabs(f.ringShown.Min.y - target.Min.y) +
                        std::fabs(f.ringShown.Max.x - target.Max.x) + std::fabs(f.ringShown.Max.y - target.Max.y);
    if (apart < 0.5f) f.ringShown = target;
    else markTimedElement();
  }
  ImRect ring = f.ringShown;
  ring.Expand(kF.gap * s);
  const float r = std::min(ring.GetHeight() / 2, (kF.maxRadius + kF.gap) * s);
  // Over everything, but never outside the region that scrolls the item.
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const ImRect clip = g.NavWindow->Rect();
  dl->PushClipRect(clip.Min, clip.Max, true);
  glowRings(dl, ring.Min, ring.Max, r, kAccentViolet, kF.glow, false);
  dl->AddRect(ring.Min, ring.Max, packColour(kFocusRing, 1), r, 0, kF.line * s);
  dl->PopClipRect();
}
