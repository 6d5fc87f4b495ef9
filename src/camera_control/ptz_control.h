// Pan, tilt and zoom from the operator's keys and the six motion buttons: open-loop motion, a
// start code when a gesture begins and a stop code when it ends, with the speed chosen by the
// "PTZSpeed" setting, the camera type and the Shift and Ctrl keys. Widgets are not touched here.
#pragma once

#include "station/station_context.h"

// The keys the keyboard control handles. ZoomIn and ZoomOut are the numeric keypad's plus and
// minus keys (virtual-key codes 0x6B and 0x6D) and, for keyboards without a keypad, the main
// keyboard's plus or "=" and minus and Page Up and Page Down, under the same rules.
enum class PtzKey { Shift, Ctrl, Up, Down, Left, Right, ZoomIn, ZoomOut };

// A key-down message (first press or keyboard auto-repeat) for the main window or one of its
// controls, before normal dispatch. Returns true when the key is consumed, false when it is to
// be passed on to the dialog's own keyboard handling. While m_ControlsHidden is 1 nothing is
// done and the key is passed on.
bool OnPtzKeyDown(StationContext& context, PtzKey key);
// A key-up message; the same contract. Auto-repeat produces no key-up of its own.
bool OnPtzKeyUp(StationContext& context, PtzKey key);
// What OnPtzKeyUp will answer for `key` in this state, for a caller that must answer the
// key-up message before it acts on it.
bool PtzKeyUpConsumed(const WindowState& window, PtzKey key);

// True for the six motion buttons: tilt up, tilt down, pan left, pan right, "ZOOMIN", "ZOOM OUT".
bool IsMotionButton(ControlName control);

// Left mouse button pressed on motion button `control`: starts its motion unless one already
// runs. Returns false when the zoom lock refused the press (the operator has been told).
bool OnMotionButtonDown(StationContext& context, ControlName control);
// Left mouse button released after a press on motion button `control`. Released over that
// same button, its own motion stops (75 ms, then its stop code); released anywhere else, both
// zoom and pan/tilt stop and every direction flag is cleared. Nothing when no button motion runs.
void OnMotionButtonUp(StationContext& context, ControlName control, bool releasedOverButton);

// "Home": the camera drives to its home position.
void OnHome(StationContext& context);
