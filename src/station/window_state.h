// The main window's run-time state: whether the live preview runs, whether a client
// hid it, the registered client, and its frame bitmap. Owned by the main window.
#pragma once

#include <cstdint>

#include "platform/imaging_bitmap.h"

// A window of the platform (preview child, registered client): opaque here.
using WindowHandle = void*;

struct WindowState {
    int m_PreviewLive = 0;         // 1 while the live preview runs
    int m_PreviewInitPending = 0;  // 1 from start-up until the first preview tick
    int m_ControlsHidden = 0;      // 1 while a still is under review (the aiming controls are hidden)
    WindowHandle m_hClientWnd = nullptr;  // the registered client
    uint8_t* m_pCaptureBits = nullptr;    // the main window's own 640 x 480 frame bitmap
    BitmapInfoHeader m_CaptureBitmapInfo;
    // Button images, by resource id; 0 until the main window loads them. Kept as the record of
    // which image each button shows (the tests check it); the Qt shell draws them by button.
    int m_bmpZoomIn = 0;
    int m_bmpZoomOut = 0;
    int m_bmpUp = 0;
    int m_bmpDown = 0;
    int m_bmpLeft = 0;
    int m_bmpRight = 0;
    int m_bmpIris = 0;
    int m_bmpDarker = 0;
};
