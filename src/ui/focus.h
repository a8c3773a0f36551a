// Keyboard and gamepad focus: which item holds it, where it goes when a view
// appears or an item vanishes, and the ring a gamepad player sees.
//
// Every view names its focus target (Stop, Windowed, Rebuild, the first file)
// by calling focusTarget() right after drawing that item. A view that appears
// gives its target the focus in the same frame, while its items are drawn: the
// library forgets a focus asked for after a frame's items, at the start of the
// next frame. A focused item that vanishes hands the focus to the view's
// target, or, when a list closes, back to the item that opened it; the item
// takes it when it is next drawn (focusableItem(), called for every focusable
// widget). With a gamepad in use some item always holds the focus and the ring
// shows it.
//
// Per frame, from drawUi: beginFocusFrame() before anything is drawn,
// endFocusFrame() after the popups, then drawFocusRing().
#pragma once
#include "ui/style.h"

// Before anything is drawn: carries the targets over, and Enter presses the
// default button while the player has not moved the focus.
void beginFocusFrame();
// The item just drawn is its view's focus target.
void focusTarget();
// The item just drawn is its view's focus target, and Enter presses it until
// the player moves the focus with the keyboard (the screen's main button).
void defaultButton();
// The item just drawn can take the focus; it does when the focus was handed to it.
void focusableItem();
// The view's target takes the focus the next time it is drawn, even if it is
// the same item as before (a list entered anew).
void requestFocusTarget();
// After everything, popups included: notices a focus that went nowhere and
// hands it on. `gamepad`: a gamepad is in use, and the focus must show.
void endFocusFrame(bool gamepad);
// The focus ring in the launcher's look, over the frame (`shown`: a gamepad is
// in use); it glides to a newly focused item.
void drawFocusRing(bool shown);
// A focus change is asked for and lands in a frame still to be drawn.
bool focusSettling();

// The button or pill that holds the focus, found by its rectangle in the
// trace; null when the focused item was not drawn in the traced frame.
const WidgetTrace::Entry* focusedEntry(const WidgetTrace& trace);
